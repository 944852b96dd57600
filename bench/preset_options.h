// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's options over a link preset, for a benchmark whose
// samples run long: no transcript is kept.
#pragma once

#include "link_presets.h"
#include "sim_options.h"

#include <optional>

inline std::optional<sim_options> bench_preset_options(const char* name)
{
    const link_preset* preset = find_link_preset(name);
    if (!preset)
        return std::nullopt;
    sim_options options;
    options.keep_transcript = false;
    apply_link_preset(*preset, options);
    return options;
}
