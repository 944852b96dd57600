// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule for COM port names: which number a Windows-style port name
// carries, and the name of the link that stands for it in the ports directory.
// The port opener and the simulated brick's publisher both use it, so the
// brick is always published where the window looks.
#pragma once

#include <string>

// The number n of "\\.\COMn" (any case; 1 ... 255, no leading zero), or 0 for any other name.
int com_number(const std::string& port_name);

// "comn" for 1 ... 255; "" for any other number.
std::string com_link_name(int n);
