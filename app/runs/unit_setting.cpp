// The measurement unit, the sonar limit and the travelled length shown; the
// one place that takes settings_lock.
#include "unit_setting.h"

#include "number_text.h"
#include "remote_state.h"

unit_setting current_unit_setting()
{
    std::lock_guard guard(settings_lock);
    return {unit_factor, number_format};
}

void switch_measurement_mode(const measurement_mode& mode)
{
    std::lock_guard guard(settings_lock);
    unit_factor = mode.factor;
    number_format = mode.format;
}

int current_limit()
{
    std::lock_guard guard(settings_lock);
    return limit_value;
}

limit_check accept_limit(int value)
{
    std::lock_guard guard(settings_lock);
    // Any factor but 1.0 is inch mode.
    const measurement_mode& mode = unit_factor != 1.0f ? inch_mode : centimetre_mode;
    const bool accepted = value == 0 || (value >= mode.limit_low && value <= mode.limit_high);
    if (accepted)
        limit_value = value;
    return {accepted, mode.limit_low, mode.limit_high};
}

length_readout travelled_length(int counts)
{
    const unit_setting units = current_unit_setting();
    const double length = counts * static_cast<double>(length_factor) * units.factor;
    last_length = length;
    return {length, format_readout(length, units.format)};
}
