// SPDX-License-Identifier: GPL-3.0-or-later
// Shrinks a failing sequence of steps: drops ever smaller runs of steps as
// long as what is left still fails, to the shortest failing sequence found.
#pragma once

#include "play_steps.h"

#include <functional>

// fails replays a candidate; at most max_tries candidates are played.
play_steps shrink(play_steps failing, const std::function<bool(const play_steps&)>& fails, int max_tries);
