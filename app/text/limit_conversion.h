// SPDX-License-Identifier: GPL-3.0-or-later
// The sonar limit carried across a switch of the measurement unit.
#pragma once

// Inches per centimetre in inch mode, kept in single precision like the readings it scales.
constexpr float inch_unit_factor = 0.3937f;

// Whole inches for a limit in centimetres: rounded up. Never negative zero.
double limit_in_inches(int centimetres);

// Whole centimetres for a limit in inches: rounded down. Never negative zero.
double limit_in_centimetres(int inches);
