// SPDX-License-Identifier: GPL-3.0-or-later
// The brick itself: its battery voltage doubles as the presence check.
#pragma once

#include "serial_link.h"

class brick {
public:
    serial_link* link = nullptr;

    brick() = default;
    explicit brick(serial_link* l) : link(l) {}

    // The battery voltage in millivolts; 0 when no whole battery reply
    // arrived. Pauses 80 ms after the reply, for the brick to settle.
    int battery_millivolts();
};
