// SPDX-License-Identifier: GPL-3.0-or-later
// When the next bound of a read runs out: the one rule by which every
// platform file ends a read (first byte, gap after the last byte, total).
#pragma once

#include "serial_port.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace serial_port {

// The earliest of the bounds that apply now, with `got` bytes received so far,
// the last at last_byte; time_point::max() when none does.
inline std::chrono::steady_clock::time_point next_deadline(const read_limits& limits,
                                                           std::chrono::steady_clock::time_point start,
                                                           std::uint32_t got,
                                                           std::chrono::steady_clock::time_point last_byte)
{
    using std::chrono::milliseconds;
    auto deadline = std::chrono::steady_clock::time_point::max();
    if (limits.total_ms != 0)
        deadline = start + milliseconds(limits.total_ms);
    if (got == 0 && limits.first_byte_ms != 0)
        deadline = std::min(deadline, start + milliseconds(limits.first_byte_ms));
    if (got > 0 && limits.gap_ms != 0)
        deadline = std::min(deadline, last_byte + milliseconds(limits.gap_ms));
    return deadline;
}

} // namespace serial_port
