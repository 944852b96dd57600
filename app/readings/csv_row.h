// SPDX-License-Identifier: GPL-3.0-or-later
// A reading as one line of a recording: comma-separated, a "." decimal point
// whatever the locale, an empty field for a value not read or not answered.
#pragma once

#include "reading_report.h"

#include <chrono>
#include <string>

// The first line of every recording, with its line break.
std::string csv_header();

// The report's line, with its line break; t_s counts from began.
std::string csv_row(const reading_report& report, std::chrono::steady_clock::time_point began);

// ISO 8601 in UTC to the millisecond: 2027-01-03T14:03:12.345Z.
std::string utc_text(std::chrono::system_clock::time_point at);

// Fixed notation with at most decimals places, trailing zeros dropped: 2.5, 90, -0.1.
std::string decimal_text(double value, int decimals);
