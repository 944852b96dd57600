// SPDX-License-Identifier: GPL-3.0-or-later
// The motor on one output port (0 = A, 1 = B, 2 = C): output-state telegrams
// that run and stop it, and the tacho counters its output-state reply reports.
#pragma once

#include "reply.h"
#include "serial_link.h"
#include "telegram.h"

#include <optional>

class drive_motor {
public:
    int port = 0;
    serial_link* link = nullptr;
    int regulation_mode = 1;
    int run_state = 0;
    int turn_ratio = 100;
    int tacho_limit = 0;
    int tacho_count = 0;
    int block_tacho_count = 0;

    drive_motor() = default;
    drive_motor(int p, serial_link* l) : port(p), link(l) {}

    // Stores the port, sends nothing; 1. From then on a crash stops this port too.
    int set_port(int p);
    // The output-state telegram as given; the result of the write.
    int set_output_state(int power, int mode, int regulation, int ratio, int state, int limit);
    // Turns at power (-100..100), speed-regulated, with the brake, until the
    // next output-state telegram; stop() is run(0). The result of the write.
    int run(int power);
    int stop();
    // The stop telegram to another output port than the motor's own.
    int stop_on(int p);
    // Zeroes the block tacho count (relative = 1) or the others; the result of the write.
    int reset_position(int relative);
    int reset_counter() { return reset_position(1); }
    // Queries the output state: 1 with run state, tacho limit, tacho count and
    // block tacho count stored, or 0 when no whole reply came and the fields
    // kept their values.
    int get_output_state();
    // The block tacho count after get_output_state: the last good count when
    // no whole reply came, so a readout does not jump. answered: whether one came.
    int position();
    int position(bool& answered);
    // position() in two halves, for a query that rides right behind another
    // telegram wanting a reply: the query goes out before that reply is read,
    // and its own reply is taken after it, in the same request.
    void ask_output_state_behind();
    int take_position();
    int take_position(bool& answered);
    // The power the brick reports for the motor on port p; none without a
    // whole reply. On a line that may lose telegrams only this proves that a
    // stop took effect: a reply to a later telegram does not.
    std::optional<int> reported_power(int p);

    // For the link's fuzz target alone, which calls it still: position() with
    // the stop sent right behind the query, before its reply is read. The
    // tests take the same telegrams through ask_output_state_behind, stop
    // and take_position.
    int position_then_stop();

private:
    telegram output_state_telegram(int p, int power, int mode, int regulation, int ratio, int state, int limit) const;
    telegram run_telegram(int p, int power) const;
    // The motor on p may turn from now on: a crash still sends its stop.
    void keep_last_resort_stop(int p) const;
    // The telegrams of set_output_state and run to port p.
    int set_output_state_on(int p, int power, int mode, int regulation, int ratio, int state, int limit);
    int run_on(int p, int power);
    void ask_output_state();
    // Stores the fields of a whole output-state reply; false, and the fields
    // untouched, for any other.
    bool keep_output_state(const reply& r);
};
