// SPDX-License-Identifier: GPL-3.0-or-later
// One step of random play and a sequence of them as text: "press=fwd/left",
// "mute=1", "wait=120". The text is what a failure prints and what --replay
// takes back.
#pragma once

#include <string>
#include <vector>

struct play_step {
    std::string name;
    std::string value;
};

using play_steps = std::vector<play_step>;

std::string step_text(const play_step& step);
// Steps joined by spaces.
std::string steps_text(const play_steps& steps);
// The reverse of steps_text; words that are no step are skipped.
play_steps parse_steps(const std::string& text);
