// SPDX-License-Identifier: GPL-3.0-or-later
// The clock the link keeps its read bounds by, and the pause between telegrams:
// the time a reply took and how long a brick is given to settle are measured
// on it. port_clock.cpp gives the steady clock and a real sleep.
#pragma once

#include <chrono>

namespace serial_port {

std::chrono::steady_clock::time_point now();
void pause(std::chrono::milliseconds duration);

} // namespace serial_port
