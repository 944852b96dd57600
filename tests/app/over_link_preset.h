// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's options over one of the link presets, for the window tests
// that play a real link (Linux only: the presets live with the simulator).
#pragma once

#include "link_presets.h"
#include "sim_options.h"

// name: "wire", "bluetooth" or "usb".
inline sim_options over(const char* preset_name)
{
    sim_options options;
    apply_link_preset(*find_link_preset(preset_name), options);
    return options;
}

// The worlds in which a run's first pass waits longest: a Bluetooth link that
// takes 1.3 s to wake from a quiet line, and a wire to a brick slow to answer.
inline sim_options slow_to_wake()
{
    sim_options options = over("bluetooth");
    options.link.wake_ms = 1300;
    return options;
}

inline sim_options slow_brick(int reply_delay_ms)
{
    sim_options options = over("wire");
    options.reply_delay_ms = reply_delay_ms;
    return options;
}
