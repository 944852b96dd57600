// The ultrasonic range sensor at bus address 0x02 on a low-speed port.
#pragma once

#include "lowspeed_sensor.h"

class ultrasonic_sensor : public lowspeed_sensor {
public:
    int offset = 0;
    float scale = 0.0f;

    ultrasonic_sensor() = default;
    ultrasonic_sensor(int p, serial_link* l) : lowspeed_sensor(p, l), scale(1.0f) {}

    // Rebuilds this sensor in place, as constructed from (p, l), under the
    // link's lock: a run may be reading it on another thread just now.
    void rebind(int p, serial_link* l);
    int write_register(int reg, int value);
    int read_register(int reg);
    int command(int value) { return write_register(0x41, value); }
    int switch_off() { return command(0); }
    // Centimetres; 0 when no whole reply came or the sensor stayed busy past
    // the polling bound, so a run limited by it stops.
    int read_distance();
    // The same reading; false, with centimetres untouched, when the sensor
    // gave none (no whole reply, or busy past the bound).
    bool fetch_distance(int& centimetres);
    int initialise();

private:
    // The register's byte in value; false when the sensor stayed busy too
    // long or the brick gave no whole reply.
    bool fetch_register(int reg, int& value);
};
