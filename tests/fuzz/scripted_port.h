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
// telegram that wants a reply.
struct exchange {
    bytes telegram;
    clock::time_point sent;
    bytes delivered;              // every byte a read took for this telegram
    clock::time_point last_read;  // when the last read for it ended (sent when none)
    bool broken = false;          // a read for it ended failed or lost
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

} // namespace scripted_port
