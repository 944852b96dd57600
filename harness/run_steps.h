// SPDX-License-Identifier: GPL-3.0-or-later
// The steps that open a drive run through the window's real widgets: connect
// and set the run up, then press a drive button until the motor turns.
#pragma once

#include "window_fixture.h"

#include <QString>

class bitmap_button;

// How the window is set up for a run once connected; the defaults are the
// window's own start values.
struct run_setup {
    QString limit = QStringLiteral("0");
    bool update_sonar = false;
    bool update_length = true;
};

// Clicks Connect, writes the limit text, clicks the Update boxes into the
// wanted state and clears the brick's telegram log. False when the window did
// not connect or a box did not follow.
[[nodiscard]] bool connect_for_a_run(window_fixture& fixture, const run_setup& setup = {});

// Presses the drive button, releases it at once when release is true (a
// sonar-limited run goes on by itself), and waits until the brick's motor on
// port A turns. False when it did not within timeout_ms.
[[nodiscard]] bool press_until_driving(window_fixture& fixture, bitmap_button* button, bool release,
                                       int timeout_ms);
