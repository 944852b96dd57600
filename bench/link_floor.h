// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of a series of exchanges over a link: the time its telegrams take
// from a PC that adds no time of its own, played in virtual time against a
// fresh simulated brick over the link's own timing (line rate, turnaround at
// its mean, adapter timer) and the sensor's own measuring time. A status poll
// answered busy is sent again, as the program does, so the polls a measurement
// makes unavoidable are counted from the link's settings, not from a run.
#pragma once

#include "sim_brick.h"
#include "sim_options.h"

#include <cstddef>
#include <vector>

struct floor_plan {
    // The telegrams as the program sends them on a line with an instant sensor:
    // one status poll wherever it waits for the bus.
    std::vector<sim_brick::bytes> telegrams;
    // The last this many telegrams go out before the reply ahead of them is
    // taken (a query riding behind a read).
    std::size_t riding = 0;
    // The first status poll after a measuring command is held back until it
    // reaches the brick as the measurement is done, instead of at once.
    bool poll_once_measured = false;
};

struct link_floor {
    double ms = 0;        // the first telegram written to the last reply taken
    int status_polls = 0; // every status poll sent, repeats included
    int busy_polls = 0;   // of them, the ones answered busy
};

// Telegrams fed to the brick before the series, untimed, set it up (input modes).
link_floor floor_of(const floor_plan& plan, const std::vector<sim_brick::bytes>& set_up, sim_options options);
