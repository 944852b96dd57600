// SPDX-License-Identifier: GPL-3.0-or-later
// The motor's count query with its stop sent right behind it, before the
// query's reply is read, as a run stopping on a reading sends them: the brick
// counts and then stops, and the stop does not wait for the count to come
// back up the line.
#pragma once

#include "drive_motor.h"

// The count the reply gives; the last good one when no whole reply came.
inline int position_then_stop(drive_motor& motor)
{
    // As every query: a reply that came in after its read had ended goes first.
    motor.link->discard_input();
    motor.ask_output_state_behind();
    motor.stop();
    return motor.take_position();
}
