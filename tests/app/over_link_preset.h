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
