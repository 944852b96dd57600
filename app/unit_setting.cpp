// The measurement unit in force, shared by the readouts on demand and the drive runs.
#include "unit_setting.h"

#include "mainform.h"

unit_setting current_unit_setting()
{
    std::lock_guard guard(settings_lock);
    return {unit_factor, number_format};
}

void set_unit_setting(float factor, const std::string& format)
{
    std::lock_guard guard(settings_lock);
    unit_factor = factor;
    number_format = format;
}

double travelled_length(int counts, float factor)
{
    return counts * static_cast<double>(length_factor) * factor;
}
