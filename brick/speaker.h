// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's loudspeaker.
#pragma once

#include "serial_link.h"

class speaker {
public:
    // Borrowed, not owned: null until a caller gives one, and play_tone hands it to send as it is.
    serial_link* link = nullptr;

    speaker() = default;
    explicit speaker(serial_link* l) : link(l) {}

    // A tone of frequency_hz for duration_ms, both sent as 16 bits; the
    // result of the write. beep is the brick's 1000 Hz tone.
    int play_tone(int frequency_hz, int duration_ms);
    int beep(int duration_ms) { return play_tone(1000, duration_ms); }
};
