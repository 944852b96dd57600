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
    int ls_status();
    bool is_busy();
    int ls_write(const unsigned char* data, int n, int receive_length);
    // reply_buffer + 5: bytes read, then the data; decode under the link's lock.
    unsigned char* ls_read();

protected:
    // Polls is_busy until it answers not busy; false when the time bound ran out.
    bool wait_until_ready();
};
