// SPDX-License-Identifier: GPL-3.0-or-later
// A serial port played from a fuzz input, linked in place of the platform
// file: each telegram the link writes takes the brick's answer from the input
// (bytes in chunks, each after a delay, perhaps a hang-up or a failed write),
// and time is virtual, so a read that waits out its bounds costs nothing.
// It keeps, for every telegram, the bytes each reply read got.
#pragma once

#include "fuzz_input.h"

#include <chrono>
#include <cstdint>
#include <vector>

class serial_link;

namespace scripted_port {

using clock = std::chrono::steady_clock;
using bytes = std::vector<std::uint8_t>;

// One telegram the link sent and what the reads after it got, up to the next
// telegram that wants a reply. A read with no total bound begins a drain: the
// link reading replies it gave up on, before its next telegram; a drain's
// reads are kept apart from the reply's. Start bounds are the line model's
// (line_wake), fed with this line's clock and traffic.
struct exchange {
    bytes telegram;
    clock::time_point sent;
    bytes delivered;              // every byte a reply read took for this telegram (no plain read's)
    clock::time_point last_read;  // when the last reply read for it ended (sent when none)
    bool broken = false;          // a reply read for it ended failed or lost
    std::chrono::milliseconds bound_at_sent{};  // a reply's start bound as it went out
    bool read = false;                          // a reply read for it was made
    clock::time_point read_start;               // when the first began
    bool waking_at_read = false;                // the line was waking then
    std::chrono::milliseconds start_bound{};    // a reply's start bound then
    std::chrono::milliseconds bound_after_read{};  // the bound when the last reply read ended
    bool drained = false;                       // a drain followed
    clock::time_point drain_start;
    clock::time_point drain_end;
    bool waking_at_drain = false;
    clock::time_point drain_idle_end;           // when the last wait for a frame to begin that got nothing ended
    std::chrono::milliseconds drain_start_bound{};  // a reply's start bound as the drain began
    std::size_t connection = 0;                 // the opens before it
    bool wants_reply() const { return telegram.size() > 2 && telegram[2] == 0x00; }
};

// A fresh line for one fuzz run: nothing waiting, time at its start. The
// link is the one whose transmit area the reads must stay inside.
void start(fuzz_input& input, const serial_link& link);
// Lets go of everything the run kept, so a run ends owning what it began with.
void finish();
clock::time_point now();
// Every telegram since start, in order.
const std::vector<exchange>& exchanges();
// Every byte any read took since start, in order.
const bytes& delivered();
// Whether the line has hung up by now.
bool hung_up();
// The next open of the device fails.
void refuse_next_open();
// While true, reads are a plain read of the link's, no telegram's reply:
// they count as traffic on the line and nothing more.
void read_plainly(bool plain);

} // namespace scripted_port
