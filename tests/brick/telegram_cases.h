// SPDX-License-Identifier: GPL-3.0-or-later
// The telegrams each device operation sends, byte for byte: one table for
// every test program that checks them against what the simulated brick received.
#pragma once

#include "serial_link.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

using telegram_bytes_list = std::vector<std::vector<std::uint8_t>>;

struct telegram_case {
    const char* name;
    std::function<void(serial_link*)> act;
    telegram_bytes_list expected;
};

inline void PrintTo(const telegram_case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<telegram_case> device_telegram_cases();
