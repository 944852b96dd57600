// SPDX-License-Identifier: GPL-3.0-or-later
// Tells the user why the port did not open: the status memo's hint and one
// line on standard error. The status text itself stays the window's own.
#pragma once

#include "serial_port.h"

class status_hint;

// Shows the reason of a failed open in the status hint; a successful open clears it,
// so the hint never tells of an older attempt. Where the COM name leads
// nowhere, the serial devices present under device_dir are named too.
void show_open_failure(status_hint& status, const serial_port::open_failure& failure, const std::string& device_dir);
