// SPDX-License-Identifier: GPL-3.0-or-later
// The motor on one output port (0 = A, 1 = B, 2 = C).
#pragma once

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

    int set_port(int p);
    int set_output_state(int power, int mode, int regulation, int ratio, int state, int limit);
    int run(int power);
    int stop();
    // The stop telegram to another output port than the motor's own.
    int stop_on(int p);
    int reset_position(int relative);
    int reset_counter() { return reset_position(1); }
    // 1, or 0 when no whole reply came and the fields kept their values.
    int get_output_state();
    int position();
    // position(); answered: whether a whole reply came (when not, the count
    // is the one kept from before).
    int position(bool& answered);
    // position(), with the stop telegram sent right behind the query, before
    // its reply is read: the brick counts and then stops, in that order, and
    // the stop does not wait for the count to come back up the line.
    int position_then_stop();
    // position() in two halves, for a query that rides right behind another
    // telegram wanting a reply: the query goes out before that reply is read,
    // and its own reply is taken after it, the link's lock held from the
    // first telegram through both replies.
    void ask_output_state_behind();
    int take_position();
    int take_position(bool& answered);
    // The power the brick reports for the motor on port p; none without a
    // whole reply. On a line that may lose telegrams only this proves that a
    // stop took effect: a reply to a later telegram does not.
    std::optional<int> reported_power(int p);

private:
    telegram output_state_telegram(int p, int power, int mode, int regulation, int ratio, int state, int limit) const;
    telegram run_telegram(int p, int power) const;
    // The motor on p may turn from now on: a crash still sends its stop.
    void keep_last_resort_stop(int p) const;
    // The telegrams of set_output_state and run to port p, under the lock.
    int set_output_state_on(int p, int power, int mode, int regulation, int ratio, int state, int limit);
    int run_on(int p, int power);
    void ask_output_state();
    // behind: the reply comes right behind another one, see take_position.
    int take_output_state(bool behind = false);
};
