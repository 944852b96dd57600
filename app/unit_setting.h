// The measurement unit in force: the factor and the readout format a value is
// scaled and written with, read and changed together under settings_lock.
#pragma once

#include <string>

struct unit_setting {
    float factor;
    std::string format;
};

// One reading of the settings, so a value is never scaled for one unit and written for the other.
unit_setting current_unit_setting();
void set_unit_setting(float factor, const std::string& format);

// The travelled length in the unit of factor: counts x length_factor x factor, in double
// precision, so 100 counts (just above 2.5 cm with the single-precision length_factor) shows 3.
double travelled_length(int counts, float factor);
