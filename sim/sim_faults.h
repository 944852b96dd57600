// SPDX-License-Identifier: GPL-3.0-or-later
// The faults the simulated brick plays on its replies: silence, replies cut
// short, random garbage instead of replies, noise after them.
#pragma once

#include "sim_options.h"

#include <cstdint>
#include <random>
#include <vector>

namespace sim_faults {

using bytes = std::vector<std::uint8_t>;

// Whether the telegram with this number (1 for the first) gets its reply at all.
bool answers(const sim_options& o, int telegram_number);
// The bytes that go on the line for one reply.
bytes shape_reply(bytes reply, const sim_options& o, std::mt19937& rng);

} // namespace sim_faults
