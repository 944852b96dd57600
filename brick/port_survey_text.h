// SPDX-License-Identifier: GPL-3.0-or-later
// A port survey in words: the verimo --ports listing, and the line that names
// the devices present when a COM name leads nowhere.
#pragma once

#include "serial_port.h"

#include <string>

namespace serial_port {

// Each COM name that leads somewhere (where, whether it is there, whether this
// user may open it), then each serial device with no COM name and the one
// command that maps it to a free one.
std::string describe_ports(const port_survey& survey);

// One sentence naming the serial devices present, with and without a COM name.
std::string devices_present(const port_survey& survey);

} // namespace serial_port
