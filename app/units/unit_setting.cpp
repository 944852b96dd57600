// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement unit, the sonar limit and the travelled length shown; the
// one place that takes settings_lock.
#include "unit_setting.h"

#include "number_text.h"
#include "remote_state.h"

namespace {

// 0 or a value inside the bounds of the unit in force becomes limit_value.
// The caller holds settings_lock.
limit_check store_limit_if_inside(remote_state& remote, int value)
{
    const measurement_mode& mode = mode_of(remote.unit_factor);
    const bool accepted = value == 0 || (value >= mode.limit_low && value <= mode.limit_high);
    if (accepted)
        remote.limit_value = value;
    return {accepted, mode.limit_low, mode.limit_high};
}

} // namespace

unit_setting current_unit_setting()
{
    remote_state& remote = state();
    std::lock_guard guard(remote.settings_lock);
    return {remote.unit_factor, remote.number_format, remote.limit_value};
}

limit_check switch_measurement_mode(const measurement_mode& mode, std::optional<int> converted_limit)
{
    remote_state& remote = state();
    std::lock_guard guard(remote.settings_lock);
    remote.unit_factor = mode.factor;
    remote.number_format = mode.format;
    if (!converted_limit)
        return {false, mode.limit_low, mode.limit_high};
    return store_limit_if_inside(remote, *converted_limit);
}

int current_limit()
{
    remote_state& remote = state();
    std::lock_guard guard(remote.settings_lock);
    return remote.limit_value;
}

limit_check accept_limit(int value)
{
    remote_state& remote = state();
    std::lock_guard guard(remote.settings_lock);
    return store_limit_if_inside(remote, value);
}

length_readout travelled_length(int counts)
{
    const unit_setting units = current_unit_setting();
    const double length = counts * static_cast<double>(state().length_factor) * units.factor;
    state().last_length = length;
    return {length, format_readout(length, units.format)};
}

double length_in_centimetres(int counts)
{
    return counts * static_cast<double>(state().length_factor);
}
