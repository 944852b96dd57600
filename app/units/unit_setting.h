// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement unit in force and the settings that follow it: the factor and
// readout format, the sonar limit with its bounds, and the travelled length
// shown. Every read and change of them goes through here, under settings_lock.
#pragma once

#include "limit_conversion.h"

#include <optional>
#include <string>

// One of the two units the Inch box switches between.
struct measurement_mode {
    float factor;
    const char* format;
    const char* unit_name;
    // The sonar limit in this unit: 0 (no limit) or low ... high, ends included.
    int limit_low;
    int limit_high;
};

constexpr measurement_mode centimetre_mode{1.0f, "%.0f", "cm", 10, 200};
constexpr measurement_mode inch_mode{inch_unit_factor, "%.2f", "inch", 4, 80};
// The unit a factor belongs to: any factor but 1.0 is inch mode.
constexpr const measurement_mode& mode_of(float factor)
{
    return factor != centimetre_mode.factor ? inch_mode : centimetre_mode;
}

// The factor, the readout format and the sonar limit in force, read together,
// so a value is never scaled for one unit and written for the other, nor
// compared with a limit in the other unit.
struct unit_setting {
    float factor;
    std::string format;
    int limit;
};

unit_setting current_unit_setting();

// The accepted sonar limit, limit_value.
int current_limit();

struct limit_check {
    bool accepted;
    // The bounds of the unit in force when the limit was checked.
    int low;
    int high;
};

// Switches the unit and, when one is given, takes the limit converted to it
// in the same step: a reader sees the old unit with the old limit or the new
// unit with the new limit, never a mix. A converted limit outside the new
// unit's bounds is refused and limit_value stays as it was.
limit_check switch_measurement_mode(const measurement_mode& mode, std::optional<int> converted_limit = std::nullopt);

// 0 or a value inside the bounds of the unit in force becomes limit_value;
// anything else leaves limit_value as it was.
limit_check accept_limit(int value);

struct length_readout {
    double value;
    std::string text;
};

// The travelled length for a block tacho count: counts x length_factor x
// unit_factor in double precision (so 100 counts, just above 2.5 cm with the
// single-precision length_factor, shows 3), written with the number format in
// force. It becomes last_length.
length_readout travelled_length(int counts);

// The travelled length for a block tacho count in centimetres, whatever the unit.
double length_in_centimetres(int counts);
