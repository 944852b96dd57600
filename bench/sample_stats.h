// SPDX-License-Identifier: GPL-3.0-or-later
// Order statistics of a set of timings: median, percentiles, largest; and a
// timing as the benchmarks take and write it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

double median(std::vector<double> samples);
// Nearest-rank percentile, p in 0 … 100; with 30 samples p99 is the largest.
double percentile(std::vector<double> samples, double p);
double largest(const std::vector<double>& samples);

// From one point of the steady clock to another, in milliseconds.
double ms_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to);
// "12.3 ms", with that many decimals.
std::string format_ms(double ms, int decimals);
