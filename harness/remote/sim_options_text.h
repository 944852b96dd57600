// SPDX-License-Identifier: GPL-3.0-or-later
// sim_options as one line of words ("battery_mv=7800 front_readings=50,35"),
// the way a test running under Wine hands them to the simulated brick that
// serves it from Linux (remote_sim.h, sim_host.cpp). Fields left at their
// defaults are left out.
#pragma once

#include "sim_options.h"

#include <optional>
#include <string>

std::string options_text(const sim_options& options);
// Empty when a word is not known or its value does not fit.
std::optional<sim_options> options_from_text(const std::string& text);
