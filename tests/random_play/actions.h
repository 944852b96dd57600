// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions in random play, done through the window's real
// widgets as a person would: the drive buttons pressed and released with any
// mouse button (also outside the button, or lost to another window), Stop,
// the Update buttons, Reset, the three check boxes, the limit typed, the
// speed, the four port lists, Connect or Disconnect, Exit or the window's
// close; the drive keys pressed, held, repeated and released, and the focus moved.
#pragma once

#include "play_steps.h"

#include <random>

class window_fixture;

play_step random_action(std::mt19937& rng);
// Does step when it is an operator action; false when it is none.
bool apply_action(window_fixture& fixture, const play_step& step);
