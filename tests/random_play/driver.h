// SPDX-License-Identifier: GPL-3.0-or-later
// Random play: seeded sequences of operator actions, brick faults and waits,
// played through the real window (offscreen) against the simulated brick on
// a pseudo-terminal, with the safety rules checked after every step.
#pragma once

#include "play_steps.h"

#include <cstdint>
#include <string>
#include <vector>

struct play_result {
    std::vector<std::string> violations;
    int steps = 0;
    int faults = 0;
    int checks = 0;
    // Times the brick was told to turn a motor that stood still.
    int motor_starts = 0;
    // Operator actions made while a click's exchanges ran.
    int inputs_during_clicks = 0;
};

// The same seed gives the same steps. The window is closed at the end.
play_steps generate_steps(std::uint32_t seed, int count);
// Plays the steps in a fresh window on a fresh brick; stops at the first
// step that breaks a rule.
play_result play(const play_steps& steps);
