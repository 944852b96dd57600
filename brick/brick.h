// SPDX-License-Identifier: GPL-3.0-or-later
// The brick itself: its battery voltage doubles as the presence check.
#pragma once

#include "serial_link.h"

class brick {
public:
    serial_link* link = nullptr;

    brick() = default;
    explicit brick(serial_link* l) : link(l) {}

    // Millivolts; 0 when no whole battery reply arrived.
    int battery_millivolts();
};
