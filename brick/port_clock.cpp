// SPDX-License-Identifier: GPL-3.0-or-later
// The link's clock on a real line: the steady clock and a plain sleep.
#include "port_clock.h"

#include <thread>

namespace serial_port {

std::chrono::steady_clock::time_point now()
{
    return std::chrono::steady_clock::now();
}

void pause(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

} // namespace serial_port
