// SPDX-License-Identifier: GPL-3.0-or-later
// When bytes move on the simulated brick's link: down at the line rate,
// after a wake-up when the link slept through a quiet spell; up after the
// turnaround (with its seeded jitter) and, behind a USB adapter, in chunks
// at the pace of its latency timer. The serving thread's own; no lock.
#pragma once

#include "sim_options.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

class link_timing {
public:
    using clock = std::chrono::steady_clock;

    struct chunk {
        clock::time_point due; // when these bytes reach the PC
        std::size_t count;
    };
    struct reply_plan {
        clock::time_point last_byte_out; // when the reply's last byte has left the brick
        std::vector<chunk> chunks;       // in order, counts adding up to the reply's size
    };

    link_timing(std::uint32_t seed, clock::time_point now);

    // When each of count bytes the PC wrote by now has come down the line to the brick.
    std::vector<clock::time_point> down(std::size_t count, clock::time_point now, int baud, const sim_link& l);
    // How a reply of count bytes that the brick made at made goes up to the PC.
    reply_plan up(std::size_t count, clock::time_point made, int baud, int delay_ms, const sim_link& l);
    // Whether a telegram written now would find the link asleep.
    bool asleep(clock::time_point now, const sim_link& l) const;
    // A fresh line: nothing on its way, and it has just carried traffic.
    void restart(clock::time_point now);

private:
    clock::duration turnaround(const sim_link& l);
    // The adapter's timer runs on its own, ticking every period from origin_.
    clock::time_point next_tick(clock::time_point t, int period_ms) const;

    std::mt19937 rng_;
    clock::time_point origin_;
    clock::time_point down_free_{}; // the line down is busy until then
    clock::time_point up_free_{};   // the line up is busy until then
    clock::time_point last_traffic_;
};
