// SPDX-License-Identifier: GPL-3.0-or-later
// The ultrasonic range sensor at bus address 0x02 on a low-speed port: its
// registers, and the distance by a single measurement each time.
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

    // Rebuilds this sensor in place, as constructed from (p, l), on the link
    // worker, between two of a run's passes.
    void rebind(int p, serial_link* l);
    // Writes value to the register; the result of the bus write.
    int write_register(int reg, int value);
    // The command register: 0 = off, 1 = single measurement.
    int command(int value);
    int switch_off() { return command(0); }
    // Powers the port for the sensor, takes three readings it throws away and
    // switches the sensor off, so that each later reading measures once; 1.
    int initialise();

    // One reading: a single measurement, the busy polling, the distance
    // register read. In centimetres after offset and scale; 0 when the sensor
    // gave none (no whole reply, or busy past the polling bound), so a run
    // limited by it stops rather than driving on without a distance.
    int read_distance();
    // The same reading; none when the sensor gave none.
    std::optional<int> given_distance();

    // An exchange that rides on a reading's last one: send() goes out right
    // behind the low-speed read telegram, before that reply is read, and
    // take() gets the reading as soon as it is known (none when the sensor
    // gave none), in the same request. The brick
    // gets the same telegrams in the same order as from the reading and then
    // the exchange; only the waiting overlaps. A reading that ends before its
    // read telegram sends the rider at its end, as a telegram of its own.
    struct riding_exchange {
        std::function<void()> send;
        std::function<void(std::optional<int> centimetres)> take;
    };
    // The same reading, with behind riding on it (if given); false, with
    // centimetres untouched, when the sensor gave none.
    bool fetch_distance(int& centimetres, const riding_exchange& behind = {});

private:
    std::optional<int> take_reading(const riding_exchange& behind);
    // Asks the sensor for the register's byte; false when it stayed busy too long.
    bool select_register(int reg);
    // The low-speed read and its byte, behind() sent
    // right after the read telegram; none without a whole reply that read a byte.
    std::optional<int> read_selected(const std::function<void()>& behind);
};
