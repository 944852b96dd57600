// SPDX-License-Identifier: GPL-3.0-or-later
// One telegram the simulated brick received and what it put on the line for
// it: what a transcript or a viewer needs to show the exchange.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

struct sim_exchange {
    using clock = std::chrono::steady_clock;

    std::uint64_t number = 0;      // 1 for the first telegram
    clock::time_point received{};  // when the whole telegram was in
    clock::time_point replied{};   // when the reply's last byte is on the line; received when none went
    std::span<const std::uint8_t> telegram; // with its length prefix
    std::span<const std::uint8_t> reply;    // the reply the brick made; empty when none was wanted
    std::span<const std::uint8_t> sent;     // what went on the line: cut, noise or garbage included
    std::size_t sent_count = 0;    // bytes that went; sent may hold only the first of them
    bool muted = false;            // the reply was made but not sent
    bool garbage = false;          // random bytes went instead of the reply
};
