// Order statistics of a set of timings: median, percentiles, largest.
#pragma once

#include <vector>

double median(std::vector<double> samples);
// Nearest-rank percentile, p in 0 … 100; with 30 samples p99 is the largest.
double percentile(std::vector<double> samples, double p);
double largest(const std::vector<double>& samples);
