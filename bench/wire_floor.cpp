// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the bytes of a series of exchanges and their time on the wire.
#include "wire_floor.h"

#include "wire_time.h"

#include <chrono>

std::size_t wire_bytes(const std::vector<sim_brick::bytes>& telegrams)
{
    sim_options options;
    options.keep_transcript = false;
    sim_brick replier(options);
    std::size_t moved = 0;
    for (const sim_brick::bytes& telegram : telegrams)
        moved += telegram.size() + replier.handle(telegram).size();
    return moved;
}

double wire_ms(std::size_t bytes)
{
    static_assert(wire_bits_per_byte == 10, "wire_time counts 10 bits a byte");
    return std::chrono::duration<double, std::milli>(wire_time::of(bytes, wire_baud)).count();
}
