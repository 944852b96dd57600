// SPDX-License-Identifier: GPL-3.0-or-later
// A device on an input port's low-speed bus (0 = Port 1 ... 3 = Port 4): the
// port's input mode, bus writes, the bus status and bus reads.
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

    // Sets the port's sensor type, in raw mode; the result of the write.
    int set_input_mode(int sensor_type);
    // Queries the bus status: 1 with status and bytes ready stored, or 0 when
    // no whole reply came and both kept their values.
    int ls_status();
    // Writes n data bytes (0..16) to the bus device, which is to answer with
    // receive_length bytes; the result of the write, 0 for another n.
    int ls_write(const unsigned char* data, int n, int receive_length);
    // Reads what the bus received: reply_buffer + 5, the bytes read and then
    // the data, as the link left them. Decode before the next read, and only
    // when the reply came whole.
    unsigned char* ls_read();

protected:
    enum class bus_state { ready, busy, silent };
    bus_state poll_status();
    // Polls the status until it answers not busy; false when the brick fell
    // silent or the time bound ran out, which counts as silence for the
    // request's policy (exchange_policy).
    bool wait_until_ready();
    // ls_read in two halves of one request, so that another telegram can go
    // out between them. The reply comes back as the link read it.
    void ask_ls_read();
    reply take_ls_read();
    // As construction from (p, l); on the link worker, which serves the runs
    // too, so a run sees the old device or the new one, never half of each.
    void rebind_bus(int p, serial_link* l);
};
