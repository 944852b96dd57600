// SPDX-License-Identifier: GPL-3.0-or-later
// One line of the benchmark table: what a figure measured, the floor the
// protocol or platform imposes, and the goal it is held to.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct bench_row {
    enum class goal_kind {
        ratio_at_most, // measured / floor must not exceed goal
        value_below,   // measured must stay under goal, in the row's unit
    };

    std::string figure;
    double measured = 0.0;
    std::string unit;      // "ms", "MiB", "s/s"
    std::string statistic; // how measured was taken: "median of 15", "p99 of 500"
    std::optional<double> floor;
    std::string floor_basis; // where the floor comes from
    goal_kind kind = goal_kind::ratio_at_most;
    double goal = 0.0;
    std::string note;

    std::optional<double> ratio() const;
    bool met() const;
};

// A time to a stop held to an absolute goal: the worst of the samples (ms),
// with their median in the note (0 and "-" with none).
bench_row worst_time_row(std::string figure, const std::vector<double>& samples_ms, double goal_ms);

// Appends the rows as JSON lines to path, or prints them when path is empty.
bool write_rows(const std::string& path, const std::vector<bench_row>& rows);

// Takes "--rows=PATH" out of argv (so other parsers never see it); empty when absent.
std::string take_rows_argument(int& argc, char** argv);
