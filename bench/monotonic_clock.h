// SPDX-License-Identifier: GPL-3.0-or-later
// The one clock the start-up benchmark's parent and child both read: the
// system's monotonic clock, the same across processes.
#pragma once

#include <ctime>

inline long long monotonic_ns()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}
