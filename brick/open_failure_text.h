// SPDX-License-Identifier: GPL-3.0-or-later
// Says in one English line why a serial port did not open, and what the user
// can do about it.
#pragma once

#include "serial_port.h"

#include <string>

namespace serial_port {

std::string describe(const open_failure& failure);

} // namespace serial_port
