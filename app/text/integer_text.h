// SPDX-License-Identifier: GPL-3.0-or-later
// Integer texts: the whole-text integer conversion of the limit box and plain decimal integer text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Result of an integer conversion; message is empty when valid.
struct integer_conversion {
    bool valid = false;
    int value = 0;
    std::string message;
};

// The whole text must be one integer: leading blanks, then an optional sign and decimal
// digits, or a 32-bit hexadecimal pattern after "$", "x", "X", "0x" or "0X"; nothing after.
integer_conversion try_str_to_int(std::string_view text);

// Raised by str_to_int, for callers that let the failure reach the application's error display.
class invalid_integer : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// As try_str_to_int, but a failure throws invalid_integer carrying the message.
int str_to_int(std::string_view text);

// "'<text>' is not a valid integer value", without a closing full stop.
std::string invalid_integer_message(std::string_view text);

// Plain decimal digits, with a minus sign for negatives.
std::string integer_text(int value);
