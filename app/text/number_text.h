// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of measured values: readouts in the window's number format and the general number text.
#pragma once

#include <string>
#include <string_view>

// Shortest fixed-notation text with at most 15 significant digits, the last one rounded
// half up from the exact binary value; zero, also negative zero, is "0".
// The separator is the caller's regional decimal separator.
std::string general_number_text(double value, char decimal_separator);

// Fixed notation as a "%.Nf" printf format gives it in the C locale: the point is always ".",
// halfway values round to even, a negative value keeps its sign ("-0").
// Any other format gives an empty text.
std::string format_readout(double value, std::string_view number_format);
