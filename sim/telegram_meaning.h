// SPDX-License-Identifier: GPL-3.0-or-later
// Telegrams and replies in words, for the simulated brick's log: "set output
// A power 70", "read sensor 1 → 42". Also the two facts a chart plots: the
// power a telegram sets and the distance a reply gives.
#pragma once

#include "sim_exchange.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace telegram_meaning {

using byte_span = std::span<const std::uint8_t>;

// What a telegram (length prefix included) asks of the brick.
std::string of_telegram(byte_span telegram);
// What the brick answered, and what became of the answer on the line.
std::string of_reply(const sim_exchange& exchange);

struct reading {
    int input_port; // 0 = Port 1
    int cm;
};
// The distance a whole low-speed read reply carries, for the port the telegram asked.
std::optional<reading> reading_of(byte_span telegram, byte_span reply);
// The distance an exchange gave the client: only a reply that went on the line whole.
std::optional<reading> reading_given(const sim_exchange& exchange);

struct power_setting {
    int output_port; // 0 = A
    int power;       // as sent, -128 ... 127
};
// The power an output-state telegram sets.
std::optional<power_setting> power_of(byte_span telegram);

} // namespace telegram_meaning
