// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the registered Google Benchmark families and keeps the median of each,
// while the usual console table goes to stderr.
#pragma once

#include <map>
#include <string>

struct gbench_median {
    double milliseconds = 0.0; // real (or manual) time of one iteration
    long repetitions = 0;
    bool failed = false;
};

// Keyed by the name each family was registered under. Families must run with
// repetitions, so that a median aggregate exists.
std::map<std::string, gbench_median> run_benchmarks_for_medians();
