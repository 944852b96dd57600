// SPDX-License-Identifier: GPL-3.0-or-later
// The ultrasonic range sensor at bus address 0x02 on a low-speed port.
#pragma once

#include "lowspeed_sensor.h"

#include <functional>
#include <optional>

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
    // The command register: 0 = off, 1 = single measurement.
    int command(int value);
    int switch_off() { return command(0); }
    // Centimetres; 0 when no whole reply came or the sensor stayed busy past
    // the polling bound, so a run limited by it stops.
    int read_distance();
    // The same reading; false, with centimetres untouched, when the sensor
    // gave none (no whole reply, or busy past the bound).
    bool fetch_distance(int& centimetres);
    // The same reading, none when the sensor gave none.
    std::optional<int> given_distance();
    int initialise();

    // An exchange that rides on a reading's last one: send() goes out right
    // behind the low-speed read telegram, before that reply is read, and
    // take() gets the reading as soon as it is known (none when the sensor
    // gave none), the link's lock held from the read telegram on. The brick
    // gets the same telegrams in the same order as from the reading and then
    // the exchange; only the waiting overlaps. A reading that ends before its
    // read telegram sends the rider at its end, as a telegram of its own.
    struct riding_exchange {
        std::function<void()> send;
        std::function<void(std::optional<int> centimetres)> take;
    };
    bool fetch_distance(int& centimetres, const riding_exchange& behind);

private:
    // The register's byte in value; false when the sensor stayed busy too
    // long or the brick gave no whole reply.
    bool fetch_register(int reg, int& value);
    // Asks the sensor for the register's byte; false when it stayed busy too long.
    bool select_register(int reg);
    // Under the link's lock: the low-speed read and its byte, behind() sent
    // right after the read telegram.
    bool read_selected(int& value, const std::function<void()>& behind);
};
