// SPDX-License-Identifier: GPL-3.0-or-later
// The links a brick is usually reached over, as settings of the simulated
// brick's line: a bare wire, a Bluetooth serial link, a USB serial adapter.
#pragma once

#include "sim_options.h"

class sim_brick;

#include <string_view>
#include <vector>

struct link_preset {
    const char* name; // as --link takes it
    const char* about;
    int line_rate_baud;
    sim_link link;
    // How long the range sensors take to measure (sim_options::measure_ms).
    int measure_ms;
};

const std::vector<link_preset>& link_presets();
// nullptr when no preset has that name.
const link_preset* find_link_preset(std::string_view name);
void apply_link_preset(const link_preset& preset, sim_options& options);
// The same on a brick that serves, e.g. in sim_server::change().
void apply_link_preset(const link_preset& preset, sim_brick& brick);
// The preset whose settings these are; nullptr when a knob differs from every preset.
const link_preset* matching_link_preset(const sim_options& options);
