// SPDX-License-Identifier: GPL-3.0-or-later
// The colours the track and the chart share, so a sensor looks the same in both.
#pragma once

#include <QColor>

namespace view_colours {

inline QColor front() { return {31, 119, 180}; }   // the front sensor, its beam, its line and dots
inline QColor back() { return {214, 110, 16}; }    // the back sensor
inline QColor power() { return {44, 150, 44}; }    // the motor's power
inline QColor length() { return {128, 60, 160}; }  // the travelled length
inline QColor wall() { return {96, 96, 104}; }
inline QColor trouble() { return {200, 30, 30}; }  // a hung-up line

} // namespace view_colours
