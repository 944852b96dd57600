// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's faults in random play, switched while it serves: mute, replies
// cut short, noise, a sensor busy N times or for good, garbage, slow replies,
// hang-up and come back, walls moved, the line rate changed.
#pragma once

#include "play_steps.h"

#include <optional>
#include <random>

class window_fixture;

// What is switched on, so that faults are switched off again as often.
struct fault_state {
    bool mute = false;
    bool cut = false;
    bool busy_forever = false;
    bool garbage = false;
    bool slow = false;
    bool line_down = false;
};

play_step random_fault(std::mt19937& rng, fault_state& state);
// A step that switches off a fault that keeps every reply from coming whole
// (the brick is then found by no connect); none when none is on.
std::optional<play_step> clearing_fault(fault_state& state);
// Does step when it is a fault; false when it is none.
bool apply_fault(window_fixture& fixture, const play_step& step);
// The fault keeps every reading from arriving whole, so a sonar-limited run
// counts it as 0 and ends.
bool spoils_readings(const play_step& step);
