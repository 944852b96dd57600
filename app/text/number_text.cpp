// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of measured values, written with std::to_chars so the C library's locale never takes part.
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace {

constexpr int general_significant_digits = 15;

// Enough digits after the point for the exact expansion of every double (at most 767 significant digits).
constexpr int exact_precision = 767;

// value = 0.d1d2d3... scaled so that d1 stands at 10^exponent.
struct decimal_digits {
    std::string digits;
    int exponent = 0;
};

decimal_digits exact_digits(double magnitude)
{
    char text[exact_precision + 16];
    const auto end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                   exact_precision).ptr;
    const std::string_view scientific(text, static_cast<std::size_t>(end - text));
    const std::size_t e = scientific.find('e');
    decimal_digits exact;
    exact.digits = scientific.substr(0, 1);
    exact.digits += scientific.substr(2, e - 2);
    std::string_view exponent = scientific.substr(e + 1);
    if (exponent.front() == '+')
        exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), exact.exponent);
    return exact;
}

// Rounds half up at the given count of significant digits and drops trailing zeros.
decimal_digits rounded_half_up(decimal_digits number, std::size_t significant)
{
    if (number.digits.size() > significant) {
        const bool round_up = number.digits[significant] >= '5';
        number.digits.resize(significant);
        if (round_up) {
            std::size_t i = significant;
            while (i > 0 && number.digits[i - 1] == '9')
                number.digits[--i] = '0';
            if (i > 0) {
                ++number.digits[i - 1];
            } else {
                number.digits.insert(number.digits.begin(), '1');
                ++number.exponent;
            }
        }
    }
    const std::size_t last = number.digits.find_last_not_of('0');
    number.digits.resize(last == std::string::npos ? 1 : last + 1);
    return number;
}

std::string fixed_text(const decimal_digits& number, char decimal_separator)
{
    std::string whole;
    std::string fraction;
    if (number.exponent >= 0) {
        const std::size_t whole_digits = static_cast<std::size_t>(number.exponent) + 1;
        whole = number.digits.substr(0, whole_digits);
        whole.resize(whole_digits, '0');
        if (number.digits.size() > whole_digits)
            fraction = number.digits.substr(whole_digits);
    } else {
        whole = "0";
        fraction.assign(static_cast<std::size_t>(-number.exponent - 1), '0');
        fraction += number.digits;
    }
    if (fraction.empty())
        return whole;
    return whole + decimal_separator + fraction;
}

// The N of "%.Nf" (one or two digits), or nothing for any other format.
std::optional<int> fixed_precision(std::string_view number_format)
{
    if (!number_format.starts_with("%.") || !number_format.ends_with('f'))
        return std::nullopt;
    const std::string_view digits = number_format.substr(2, number_format.size() - 3);
    if (digits.empty() || digits.size() > 2)
        return std::nullopt;
    int precision = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        precision = precision * 10 + (c - '0');
    }
    return precision;
}

} // namespace

std::string general_number_text(double value, char decimal_separator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";
    const decimal_digits shown = rounded_half_up(exact_digits(std::fabs(value)), general_significant_digits);
    return (value < 0 ? "-" : "") + fixed_text(shown, decimal_separator);
}

std::string format_readout(double value, std::string_view number_format)
{
    const std::optional<int> precision = fixed_precision(number_format);
    if (!precision)
        return {};
    // Room for the 309 whole digits of the largest double, a sign, a point and the decimals.
    std::string text(320 + static_cast<std::size_t>(*precision), '\0');
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                   *precision).ptr;
    text.resize(static_cast<std::size_t>(end - text.data()));
    return text;
}
