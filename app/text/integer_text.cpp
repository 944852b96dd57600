// SPDX-License-Identifier: GPL-3.0-or-later
// Integer texts, parsed and written by hand so the C library's locale never takes part.
#include "integer_text.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace {

// Turns a whole text into an int, and an int back into text. try_str_to_int skips leading spaces,
// lets hex_prefix_length choose between parse_hex and parse_decimal, and turns their empty result
// into a message; str_to_int builds on it and throws that message instead. Nothing is kept between
// calls.
std::optional<int> parse_decimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is refused.
    const std::int64_t largest = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Tested after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > largest)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// At most 8 significant digits, read as a 32-bit pattern, so FFFFFFFF is -1.
std::optional<int> parse_hex(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint32_t pattern = 0;
    int significant = 0;
    for (char c : digits) {
        const int digit = hex_digit_value(c);
        if (digit < 0)
            return std::nullopt;
        // Leading zeros are not counted: "0000000001" gives 1, while "100000000" fails at its
        // ninth digit, before the shift would push the first one out.
        if ((pattern != 0 || digit != 0) && ++significant > 8)
            return std::nullopt;
        pattern = pattern << 4 | static_cast<std::uint32_t>(digit);
    }
    return static_cast<int>(pattern);
}

std::size_t hex_prefix_length(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        return 2;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        return 1;
    return 0;
}

} // namespace

integer_conversion try_str_to_int(std::string_view text)
{
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    const std::size_t prefix = hex_prefix_length(rest);
    // A sign before a prefix finds no prefix, so "-$10" goes to parse_decimal and fails at the
    // "$".
    const std::optional<int> value = prefix != 0 ? parse_hex(rest.substr(prefix)) : parse_decimal(rest);
    // The message quotes the text as given, leading spaces included.
    if (!value)
        return {false, 0, invalid_integer_message(text)};
    return {true, *value, {}};
}

int str_to_int(std::string_view text)
{
    integer_conversion result = try_str_to_int(text);
    if (!result.valid)
        throw invalid_integer(result.message);
    return result.value;
}

std::string invalid_integer_message(std::string_view text)
{
    std::string message = "'";
    message += text;
    message += "' is not a valid integer value";
    return message;
}

std::string integer_text(int value)
{
    char digits[16];
    // The longest result, "-2147483648", takes 11 characters, so the buffer suffices; to_chars
    // writes no terminator, hence the end pointer.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}
