// SPDX-License-Identifier: GPL-3.0-or-later
// The readings on show, and their texts in the unit in force.
#include "shown_readouts.h"

#include "memo.h"
#include "number_text.h"
#include "unit_setting.h"

void shown_readouts::shown(memo* display, shown_reading reading)
{
    shown_[display] = reading;
}

void shown_readouts::forget(memo* display)
{
    shown_.erase(display);
}

void shown_readouts::rewrite_all() const
{
    for (const auto& [display, reading] : shown_)
        display->setText(QString::fromStdString(readout_text(reading)));
}

std::string readout_text(const shown_reading& reading)
{
    if (reading.what == shown_reading::kind::length)
        return travelled_length(reading.raw).text;
    const unit_setting units = current_unit_setting();
    const double scaled = reading.raw * static_cast<double>(units.factor);
    // A run's reading is stored in single precision before it is written: 50 shows 19.68.
    if (reading.what == shown_reading::kind::run_distance)
        return format_readout(static_cast<float>(scaled), units.format);
    return format_readout(scaled, units.format);
}
