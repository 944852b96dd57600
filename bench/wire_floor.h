// SPDX-License-Identifier: GPL-3.0-or-later
// The wire floor of an exchange: the time the bytes it moves both ways take on
// a serial line, counted from the telegrams the simulated brick received and
// the replies it gives to them.
#pragma once

#include "sim_brick.h"

#include <cstddef>
#include <vector>

// The line every paced figure runs at, and its bits per byte (start, 8 data, stop).
constexpr int wire_baud = 19200;
constexpr int wire_bits_per_byte = 10;

// Bytes the telegrams and their replies put on the line, the replies given by
// a fresh simulated brick that takes the same telegrams in the same order.
std::size_t wire_bytes(const std::vector<sim_brick::bytes>& telegrams);

// How long that many bytes take at wire_baud, in milliseconds.
double wire_ms(std::size_t bytes);
