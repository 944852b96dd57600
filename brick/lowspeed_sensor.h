// SPDX-License-Identifier: GPL-3.0-or-later
// A device on an input port's low-speed bus (0 = Port 1 ... 3 = Port 4).
#pragma once

#include "serial_link.h"

class lowspeed_sensor {
public:
    int port = 0;
    serial_link* link = nullptr;
    int status = 0;
    int bytes_ready = 0;

    lowspeed_sensor() = default;
    lowspeed_sensor(int p, serial_link* l) : port(p), link(l), status(1) {}

    int set_input_mode(int sensor_type);
    // 1, or 0 when no whole reply came and status and bytes ready kept their values.
    int ls_status();
    // False also when the status query got no reply: nothing is known to wait for.
    bool is_busy();
    int ls_write(const unsigned char* data, int n, int receive_length);
    // reply_buffer + 5: bytes read, then the data; decode under the link's lock,
    // and only when the reply came whole.
    unsigned char* ls_read();

protected:
    enum class bus_state { ready, busy, silent };
    bus_state poll_status();
    // Polls the status until it answers not busy; false when the brick fell
    // silent or the time bound ran out, which counts as silence for the
    // thread's give_up_when_silent scopes.
    bool wait_until_ready();
    // ls_read in two halves under the link's lock, so that another telegram
    // can go out between them. The reply is decoded only when it holds the
    // bytes wanted of a low-speed read.
    void ask_ls_read();
    reply take_ls_read();
    // As construction from (p, l); the caller holds l's lock, so a run on
    // another thread sees the old device or the new one, never half of each.
    void rebind_bus(int p, serial_link* l);
};
