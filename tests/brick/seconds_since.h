// SPDX-License-Identifier: GPL-3.0-or-later
// Seconds since a moment, for the generous time bounds of the link's tests.
#pragma once

#include <chrono>

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
