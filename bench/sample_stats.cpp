// SPDX-License-Identifier: GPL-3.0-or-later
// Order statistics of a set of timings.
#include "sample_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Takes its own copy, so sorting leaves the caller's order alone.
double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const std::size_t mid = samples.size() / 2;
    // Four samples give mid 2, so the mean of indexes 1 and 2; three give mid 1, the middle
    // itself.
    return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2.0;
}

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * double(samples.size())));
    // Ranks count from 1: p 95 of 30 samples gives ceil(28.5) = 29, index 28. The clamp lifts rank
    // 0, from p 0, to 1.
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

double largest(const std::vector<double>& samples)
{
    // On an empty range max_element returns end(), which must not be dereferenced.
    return samples.empty() ? 0.0 : *std::max_element(samples.begin(), samples.end());
}

double ms_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string format_ms(double ms, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f ms", decimals, ms);
    return text;
}
