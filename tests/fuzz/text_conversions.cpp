// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the window's text conversions against plain oracles written
// here from their rules: the whole-text integer conversion, the sonar limit's
// unit conversion and bounds, integer text, and round trips of the general
// number text and the readout format (printf in the C locale is the oracle).
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "integer_text.h"
#include "limit_conversion.h"
#include "number_text.h"
#include "remote_state.h"
#include "unit_setting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// --- Integer conversion: blanks, then a signed decimal that fits 32 bits, or
// up to 8 significant hex digits after $, x, X, 0x or 0X; nothing else.

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The digits without leading zeros, or nothing when they are no digits of that base.
std::optional<std::string> significant_digits(std::string_view digits, bool (*is_digit_of_base)(char))
{
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit_of_base))
        return std::nullopt;
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    return std::string(digits.substr(first));
}

std::optional<int> expected_hex(std::string_view text)
{
    const auto digits = significant_digits(text, is_hex_digit);
    if (!digits || digits->size() > 8)
        return std::nullopt;
    return static_cast<int>(std::strtoul(digits->c_str(), nullptr, 16));
}

std::optional<int> expected_decimal(std::string_view text)
{
    const bool negative = text.starts_with('-');
    if (text.starts_with('-') || text.starts_with('+'))
        text.remove_prefix(1);
    const auto digits = significant_digits(text, is_digit);
    if (!digits || digits->size() > 10)
        return std::nullopt;
    const long long magnitude = std::strtoll(digits->c_str(), nullptr, 10);
    const long long value = negative ? -magnitude : magnitude;
    if (value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> expected_integer(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.starts_with("0x") || text.starts_with("0X"))
        return expected_hex(text.substr(2));
    if (text.starts_with("$") || text.starts_with("x") || text.starts_with("X"))
        return expected_hex(text.substr(1));
    return expected_decimal(text);
}

void check_integer_conversion(const std::string& text)
{
    const std::optional<int> expected = expected_integer(text);
    const integer_conversion got = try_str_to_int(text);
    FUZZ_CHECK(got.valid == expected.has_value(), "'%s': valid %d", text.c_str(), got.valid);
    const std::string message = "'" + text + "' is not a valid integer value";
    if (expected) {
        FUZZ_CHECK(got.value == *expected && got.message.empty(), "'%s' gives %d, not %d", text.c_str(), got.value,
                   *expected);
        FUZZ_CHECK(str_to_int(text) == *expected, "str_to_int('%s')", text.c_str());
        return;
    }
    FUZZ_CHECK(got.message == message, "'%s' has the message %s", text.c_str(), got.message.c_str());
    try {
        str_to_int(text);
        FUZZ_CHECK(false, "str_to_int('%s') did not throw", text.c_str());
    } catch (const invalid_integer& e) {
        // what() ends at a zero byte the text may hold.
        FUZZ_CHECK(message.starts_with(e.what()) && std::strlen(e.what()) == std::min(message.size(), message.find('\0')),
                   "str_to_int('%s') threw %s", text.c_str(), e.what());
    }
}

// --- Integer text: plain digits, a minus for negatives, and back again.

void check_integer_text(int value)
{
    long long rest = value;
    std::string expected;
    const bool negative = rest < 0;
    rest = negative ? -rest : rest;
    do {
        expected.insert(expected.begin(), static_cast<char>('0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    if (negative)
        expected.insert(expected.begin(), '-');
    FUZZ_CHECK(integer_text(value) == expected, "%d written as %s", value, integer_text(value).c_str());
    FUZZ_CHECK(try_str_to_int(expected).value == value, "%s read back", expected.c_str());
}

// --- Limit conversion: the product rounded to a double, then up (inches) or
// down (centimetres); worked out here with whole numbers.

using wide = __int128;

// value = mantissa * 2^exponent, mantissa whole.
struct binary_number {
    long long mantissa;
    int exponent;
};

binary_number split(double value)
{
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    return {static_cast<long long>(std::ldexp(fraction, 53)), exponent - 53};
}

// Rounds |p| to 53 significant bits, ties to even, as a double product is.
wide to_double_precision(wide p)
{
    const bool negative = p < 0;
    wide a = negative ? -p : p;
    int bits = 0;
    for (wide x = a; x != 0; x >>= 1)
        ++bits;
    if (bits > 53) {
        const int shift = bits - 53;
        wide q = a >> shift;
        const wide rest = a - (q << shift);
        const wide half = wide{1} << (shift - 1);
        if (rest > half || (rest == half && (q & 1)))
            ++q;
        a = q << shift;
    }
    return negative ? -a : a;
}

// ceil or floor of p * 2^exponent, exponent < 0.
long long rounded(wide p, int exponent, bool up)
{
    const wide unit = wide{1} << -exponent;
    wide whole = p / unit; // toward zero
    const bool exact = whole * unit == p;
    if (!exact && up && p > 0)
        ++whole;
    if (!exact && !up && p < 0)
        --whole;
    return static_cast<long long>(whole);
}

double expected_conversion(int value, double factor, bool up)
{
    const binary_number f = split(factor);
    const long long whole = rounded(to_double_precision(wide{value} * f.mantissa), f.exponent, up);
    return static_cast<double>(whole);
}

void check_limit_conversion(int value)
{
    const double inches = limit_in_inches(value);
    const double centimetres = limit_in_centimetres(value);
    const double expected_inches = expected_conversion(value, inch_unit_factor, true);
    const double expected_centimetres = expected_conversion(value, 2.54, false);
    FUZZ_CHECK(inches == expected_inches && !(inches == 0 && std::signbit(inches)), "%d cm gives %.17g in, not %.17g", value, inches,
               expected_inches);
    FUZZ_CHECK(centimetres == expected_centimetres && !(centimetres == 0 && std::signbit(centimetres)), "%d in gives %.17g cm, not %.17g",
               value, centimetres, expected_centimetres);
    // Every text the limit box can hold and every result of a switch: the exact decimal products.
    if (value >= -9999 && value <= 9999) {
        const long long v = value;
        const long long exact_inches = v * 3937 > 0 ? (v * 3937 + 9999) / 10000 : -(-v * 3937 / 10000);
        const long long exact_centimetres = v * 254 >= 0 ? v * 254 / 100 : -((-v * 254 + 99) / 100);
        FUZZ_CHECK(inches == exact_inches && centimetres == exact_centimetres, "%d: %.17g in, %.17g cm", value, inches,
                   centimetres);
    }
    if (value >= inch_mode.limit_low && value <= inch_mode.limit_high)
        FUZZ_CHECK(limit_in_inches(static_cast<int>(centimetres)) == value, "%d in does not come back", value);
    if (value >= centimetre_mode.limit_low && value <= centimetre_mode.limit_high)
        FUZZ_CHECK(limit_in_centimetres(static_cast<int>(inches)) >= value, "%d cm comes back smaller", value);
}

// --- The limit's bounds: 0, or 10 ... 200 in centimetres and 4 ... 80 in
// inches; a refused limit leaves the one before.

void check_limit_bounds(fuzz_input& in)
{
    switch_measurement_mode(centimetre_mode);
    accept_limit(0);
    bool inches = false;
    int limit = 0;
    while (!in.empty()) {
        if (in.below(4) == 0) {
            inches = in.flag();
            switch_measurement_mode(inches ? inch_mode : centimetre_mode);
            continue;
        }
        const auto typed = in.bytes(static_cast<std::size_t>(in.below(5)));
        const integer_conversion text = try_str_to_int(std::string(typed.begin(), typed.end()));
        const int value = text.valid ? text.value : static_cast<int>(in.u32());
        const int low = inches ? 4 : 10;
        const int high = inches ? 80 : 200;
        const bool expected = value == 0 || (value >= low && value <= high);
        const limit_check got = accept_limit(value);
        FUZZ_CHECK(got.accepted == expected && got.low == low && got.high == high, "%d %s: accepted %d (%d ... %d)",
                   value, inches ? "in" : "cm", got.accepted, got.low, got.high);
        if (expected)
            limit = value;
        FUZZ_CHECK(current_limit() == limit, "limit %d, expected %d", current_limit(), limit);
    }
}

// --- General number text: at most 15 significant digits, rounded half up
// from the exact binary value, fixed notation, no trailing zeros.

std::string printed(const char* format, int precision, double value)
{
    char text[1200];
    std::snprintf(text, sizeof text, format, precision, value);
    return text;
}

// The value shown with 15 significant digits rounded half up, as a double.
double expected_general(double value)
{
    const std::string exact = printed("%.*e", 780, std::fabs(value)); // every digit of the binary value
    std::string digits = exact.substr(0, 1) + exact.substr(2, 14);
    const int exponent = std::atoi(exact.c_str() + exact.find('e') + 1);
    long long whole = std::atoll(digits.c_str());
    if (exact[16] >= '5')
        ++whole;
    const std::string shown = std::to_string(whole) + "e" + std::to_string(exponent - 14);
    return std::copysign(std::strtod(shown.c_str(), nullptr), value);
}

void check_general_number_text(double value, char separator)
{
    const std::string text = general_number_text(value, separator);
    if (std::isnan(value) || std::isinf(value))
        return;
    if (value == 0) {
        FUZZ_CHECK(text == "0", "zero written as %s", text.c_str());
        return;
    }
    const std::size_t point = text.find(separator);
    for (std::size_t i = value < 0 ? 1 : 0; i < text.size(); ++i) {
        if (i == point)
            continue;
        FUZZ_CHECK(is_digit(text[i]), "%.17g written as %s", value, text.c_str());
    }
    if (point != std::string::npos)
        FUZZ_CHECK(text.back() != '0' && point + 1 < text.size(), "%.17g written as %s", value, text.c_str());
    std::string plain = text;
    if (point != std::string::npos)
        plain[point] = '.';
    const double back = std::strtod(plain.c_str(), nullptr);
    FUZZ_CHECK(back == expected_general(value), "%.17g written as %s", value, text.c_str());
    // Near the largest double the 15 digits may stand for more than a double holds.
    if (!std::isinf(back))
        FUZZ_CHECK(general_number_text(back, separator) == text, "%s does not write itself", text.c_str());
}

// --- Readout format: what printf gives in the C locale, for "%.Nf".

bool fixed_format(const std::string& format)
{
    return (format.size() == 4 || format.size() == 5) && format.starts_with("%.") && format.ends_with('f')
        && is_digit(format[2]) && (format.size() == 4 || is_digit(format[3]));
}

void check_readout(double value, const std::string& format)
{
    const std::string text = format_readout(value, format);
    if (!fixed_format(format)) {
        FUZZ_CHECK(text.empty(), "format %s gave %s", format.c_str(), text.c_str());
        return;
    }
    const int precision = std::atoi(format.c_str() + 2);
    FUZZ_CHECK(text == printed("%.*f", precision, value), "%.17g with %s: %s", value, format.c_str(), text.c_str());
}

// The travelled length: counts x 0.025 (single precision) x the unit's factor, in double precision.
void check_length(int counts, bool inches)
{
    switch_measurement_mode(inches ? inch_mode : centimetre_mode);
    const length_readout got = travelled_length(counts);
    const double expected = counts * static_cast<double>(0.025f) * (inches ? static_cast<double>(0.3937f) : 1.0);
    FUZZ_CHECK(got.value == expected && state().last_length == expected, "%d counts: %.17g", counts, got.value);
    FUZZ_CHECK(got.text == printed("%.*f", inches ? 2 : 0, expected), "%d counts: %s", counts, got.text.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The unit setting and the length shown live in the process-wide state.
    static remote_state_scope process_state;
    fuzz_input in(data, size);
    switch (in.below(7)) {
    case 0: check_integer_conversion(in.rest()); break;
    case 1: check_integer_text(static_cast<int>(in.u32())); break;
    case 2: check_limit_conversion(static_cast<int>(in.u32())); break;
    case 3: check_limit_bounds(in); break;
    case 4: {
        const double value = in.f64();
        check_general_number_text(value, in.flag() ? ',' : '.');
        break;
    }
    case 5: {
        const double value = in.f64();
        const std::uint8_t kind = in.byte();
        check_readout(value, kind < 128 ? "%." + std::to_string(kind % 100) + "f" : in.rest());
        break;
    }
    default: {
        const int counts = static_cast<int>(in.u32());
        check_length(counts, in.flag());
        break;
    }
    }
    return 0;
}
