// SPDX-License-Identifier: GPL-3.0-or-later
// The time bytes take on a serial line: 10 bits a byte (start, 8 data, stop).
#pragma once

#include <chrono>
#include <cstddef>

namespace wire_time {

// The slowest and fastest line the simulated brick can pace; 0 means an instant line.
constexpr int slowest_baud = 300;
constexpr int fastest_baud = 4'000'000;

// How long count bytes take at baud; zero for an instant line (baud <= 0).
inline std::chrono::nanoseconds of(std::size_t count, int baud)
{
    if (baud <= 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(static_cast<long long>(count) * 10 * 1'000'000'000LL / baud);
}

// baud as the brick takes it: 0 (or less) is off, the rest held between the bounds.
inline int usable(int baud)
{
    if (baud <= 0)
        return 0;
    return baud < slowest_baud ? slowest_baud : baud > fastest_baud ? fastest_baud : baud;
}

} // namespace wire_time
