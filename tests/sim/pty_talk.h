// SPDX-License-Identifier: GPL-3.0-or-later
// The client's side of the talk with a served brick, over its pseudo-terminal:
// exchange a telegram, poll a sensor, take a distance reading.
#pragma once

#include "pty_client.h"
#include "sim_test_support.h"

#include <chrono>

namespace sim_test {

// Sends a telegram and reads up to count bytes back.
inline bytes exchange(pty_client& client, const bytes& telegram, std::size_t count,
                      std::chrono::milliseconds within = std::chrono::milliseconds(1000))
{
    if (!client.send(telegram))
        return {};
    return client.receive(count, within);
}

// Status queries until the sensor is not busy; false when a reply is missing.
inline bool poll_until_ready(pty_client& client, int port)
{
    for (int i = 0; i < 100; ++i) {
        const bytes status = exchange(client, ls_status_telegram(port), 6);
        if (status.size() != 6)
            return false;
        if (status[4] != 0x20)
            return true;
    }
    return false;
}

// The client's distance reading on an input port; -1 when a reply is missing.
inline int read_distance(pty_client& client, int port)
{
    client.send(ls_write_telegram(port, {0x02, 0x41, 0x01}, 0));
    if (!poll_until_ready(client, port))
        return -1;
    client.send(ls_write_telegram(port, {0x02, 0x42}, 1));
    if (!poll_until_ready(client, port))
        return -1;
    const bytes reply = exchange(client, ls_read_telegram(port), 22);
    return reply.size() == 22 ? reply[6] : -1;
}

} // namespace sim_test
