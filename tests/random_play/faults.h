// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's faults in random play, switched while it serves: mute, replies
// cut short, noise, a sensor busy N times or for good, garbage, slow replies,
// hang-up and come back, walls moved, the line rate changed; and the link it
// is reached by: a preset (wire, Bluetooth, USB) or one of its knobs (sleep,
// wake, turnaround, jitter, the adapter's latency timer, the sensor's
// measuring time).
#pragma once

#include "play_steps.h"

#include <optional>
#include <random>
#include <set>
#include <string>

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
// The step is one of the brick's faults (the line's hang-up and come-back among them).
bool is_fault(const play_step& step);
// Notes in on which faults that spoil readings the step switches on or off.
void note_spoiling_fault(const play_step& step, std::set<std::string>& on);
// The fault keeps every reading from arriving whole, so a sonar-limited run
// counts it as 0 and ends.
bool spoils_readings(const play_step& step);
