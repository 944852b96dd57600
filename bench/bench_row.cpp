// SPDX-License-Identifier: GPL-3.0-or-later
// Rows of the benchmark table and their JSON-lines form, read by bench/report.py.
#include "bench_row.h"
#include "sample_stats.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        // The cast matters where char is signed: bytes of a UTF-8 sequence would be negative there
        // and be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string number(std::optional<double> value)
{
    // JSON has no form for NaN or infinity, so these become null just as an absent value does.
    if (!value || !std::isfinite(*value))
        return "null";
    std::ostringstream out;
    // Six significant digits, not decimals: 1234.5678 is written as 1234.57.
    out.precision(6);
    out << *value;
    return out.str();
}

std::string json_line(const bench_row& row)
{
    const bool ratio_goal = row.kind == bench_row::goal_kind::ratio_at_most;
    std::ostringstream out;
    // The goal is written as text, such as "ratio <= 1.1" or "< 2000 ms"; only an absolute goal
    // carries the unit.
    out << "{\"figure\": " << quoted(row.figure) << ", \"measured\": " << number(row.measured)
        << ", \"unit\": " << quoted(row.unit) << ", \"statistic\": " << quoted(row.statistic)
        << ", \"floor\": " << number(row.floor) << ", \"floor_basis\": " << quoted(row.floor_basis)
        << ", \"ratio\": " << number(row.ratio()) << ", \"goal\": "
        << quoted((ratio_goal ? "ratio <= " : "< ") + number(row.goal) + (ratio_goal ? "" : " " + row.unit))
        << ", \"met\": " << (row.met() ? "true" : "false") << ", \"note\": " << quoted(row.note) << "}";
    return out.str();
}

} // namespace

std::optional<double> bench_row::ratio() const
{
    if (!floor || *floor <= 0.0)
        return std::nullopt;
    return measured / *floor;
}

bool bench_row::met() const
{
    if (kind == goal_kind::value_below)
        return measured < goal;
    // A ratio goal without a positive floor has no ratio and counts as not met.
    const std::optional<double> r = ratio();
    return r && *r <= goal;
}

bool write_rows(const std::string& path, const std::vector<bench_row>& rows)
{
    std::ofstream file;
    if (!path.empty()) {
        // Appending lets several benchmarks collect their rows in one file.
        file.open(path, std::ios::app);
        if (!file)
            return false;
    }
    std::ostream& out = path.empty() ? std::cout : file;
    for (const bench_row& row : rows)
        out << json_line(row) << '\n';
    // Flushing first brings buffered write errors into the stream state that is returned.
    return bool(out.flush());
}

std::string take_rows_argument(int& argc, char** argv)
{
    static constexpr char prefix[] = "--rows=";
    std::string path;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // The size less its terminator is 7, the length of the prefix; a repeated option overrides
        // the earlier one.
        if (std::strncmp(argv[i], prefix, sizeof prefix - 1) == 0)
            path = argv[i] + sizeof prefix - 1;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return path;
}

bench_row worst_time_row(std::string figure, const std::vector<double>& samples_ms, double goal_ms)
{
    bench_row row;
    row.figure = std::move(figure);
    row.measured = samples_ms.empty() ? 0 : largest(samples_ms);
    row.unit = "ms";
    row.statistic = "worst of " + std::to_string(samples_ms.size());
    // The floor stays unset, so floor and ratio are written as null.
    row.floor_basis = "none: the goal is absolute";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = goal_ms;
    row.note = "p50 " + (samples_ms.empty() ? std::string("-") : format_ms(median(samples_ms), 1));
    return row;
}
