// SPDX-License-Identifier: GPL-3.0-or-later
// Faults the simulated brick plays on cue, watching the telegrams it gets,
// and the exchanges it notes for a test.
// One file per platform (posix/brick_plays.cpp in the brick's own process,
// windows/brick_plays.cpp asking the brick's host to play it).
#pragma once

#include "fixture_server.h"

#include <memory>
#include <vector>

// The brick answers its next answered telegrams whole, then cuts every reply
// to its first bytes.
void cut_replies_after(fixture_brick& brick, int answered, int bytes);

// What the brick noted of one exchange: the telegram's code, when the whole
// telegram was in and when the reply's last byte was on the line (ms on the
// brick's clock, from when the noting began), and the count a reply of 23
// bytes or more carries in its bytes 19 to 22 (a get-output-state reply's).
struct noted_exchange {
    int code = 0;
    double received_ms = 0;
    double replied_ms = 0;
    int count = 0;
};

class exchange_notes {
public:
    virtual ~exchange_notes() = default;
    // Every exchange noted so far, in order.
    virtual std::vector<noted_exchange> taken() = 0;
};

// From now on the brick notes every exchange, until the notes are let go.
std::shared_ptr<exchange_notes> note_exchanges(fixture_brick& brick);
