// SPDX-License-Identifier: GPL-3.0-or-later
// Limit conversions of the unit switch. Rounding up to inches and down to centimetres brings
// every valid inch limit back to itself after a switch there and back.
#include "limit_conversion.h"

#include <cmath>

namespace {

constexpr double centimetres_per_inch = 2.54;

// Adding zero turns -0 into 0, so a limit of -1 cm reads "0" in inches.
double without_negative_zero(double whole) { return whole + 0.0; }

} // namespace

double limit_in_inches(int centimetres)
{
    return without_negative_zero(std::ceil(centimetres * static_cast<double>(inch_unit_factor)));
}

double limit_in_centimetres(int inches)
{
    return without_negative_zero(std::floor(inches * centimetres_per_inch));
}
