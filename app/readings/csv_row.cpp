// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a recording's lines without the C library's locale, so a German
// desktop's "," never lands inside a field.
#include "csv_row.h"

#include <charconv>
#include <utility>

namespace {

// The comma goes in before the value is looked at, so a missing value still holds its column. Not
// asked and not answered both give an empty field.
void append_value(std::string& line, const reading_value& v, int decimals)
{
    line += ',';
    if (v.value)
        line += decimal_text(*v.value, decimals);
}

// Keeps leading zeros: 7 gives "07". Only the last two digits of a non-negative value are written.
void append_two_digits(std::string& text, int value)
{
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

} // namespace

std::string csv_header()
{
    // csv_row appends its fields in this same order; a column added or moved here must change
    // there too.
    return "time_utc,t_s,event,front_cm,back_cm,length_cm,power_pct,battery_mv\n";
}

std::string decimal_text(double value, int decimals)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // A number too long for the buffer becomes an empty text, hence an empty field.
    if (error != std::errc())
        return {};
    std::string text(buffer, end);
    // Without this check a whole number would lose its own zeros, 90 becoming "9". With three
    // places, 2.500 is cut to "2.5", and 90.000 to "90." and then "90".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    // A tiny negative such as -0.0001 at three places is "-0.000", trimmed to "-0".
    if (text == "-0")
        text = "0";
    return text;
}

std::string utc_text(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    // floor rounds towards the past even before 1970, so the time of day below is never negative.
    const auto ms = floor<milliseconds>(at);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss time{ms - day};
    std::string text = std::to_string(static_cast<int>(date.year()));
    for (const auto& [separator, value] :
         {std::pair{'-', static_cast<int>(static_cast<unsigned>(date.month()))},
          {'-', static_cast<int>(static_cast<unsigned>(date.day()))}, {'T', static_cast<int>(time.hours().count())},
          {':', static_cast<int>(time.minutes().count())}, {':', static_cast<int>(time.seconds().count())}}) {
        text += separator;
        append_two_digits(text, value);
    }
    const int millis = static_cast<int>(time.subseconds().count());
    text += '.';
    // The hundreds digit goes first, then the other two: 45 ms gives "0" and "45".
    text += static_cast<char>('0' + millis / 100);
    append_two_digits(text, millis % 100);
    text += 'Z';
    return text;
}

std::string csv_row(const reading_report& report, std::chrono::steady_clock::time_point began)
{
    const double t_s = std::chrono::duration<double>(report.at - began).count();
    std::string line = utc_text(report.wall);
    line += ',';
    // A report stamped before the recording began counts as 0, not as a negative time.
    line += decimal_text(t_s < 0 ? 0.0 : t_s, 3);
    line += ',';
    line += event_name(report.event);
    append_value(line, report.front_cm, 0);
    append_value(line, report.back_cm, 0);
    // A count is 0.025 cm: three places hold it exactly.
    append_value(line, report.length_cm, 3);
    line += ',';
    if (report.power_pct)
        line += std::to_string(*report.power_pct);
    append_value(line, report.battery_mv, 0);
    line += '\n';
    return line;
}
