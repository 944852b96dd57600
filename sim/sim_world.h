// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's hardware as the simulation sees it: battery, three motors, four
// input ports, and the model on its track between two walls, which it
// cannot pass. Answers one
// command at a time; the caller serialises access.
#pragma once

#include "sim_motor.h"
#include "sim_options.h"
#include "sim_range_sensor.h"

#include <array>
#include <cstdint>
#include <vector>

class sim_world {
public:
    using clock = std::chrono::steady_clock;
    using bytes = std::vector<std::uint8_t>;

    struct answer {
        std::uint8_t status = 0;
        bytes data; // reply data after the status byte
    };

    static constexpr int output_ports = 3;
    static constexpr int input_ports = 4;
    static constexpr double cm_per_count = 0.025;

    // Reads battery, walls, ports, busy counts from options as they are when asked.
    explicit sim_world(const sim_options& options);

    answer run(std::uint8_t command, const bytes& params, clock::time_point now);

    void set_readings(int input_port, std::vector<int> readings);
    int block_tacho_count(clock::time_point now);
    void set_block_tacho_count(int output_port, int count, clock::time_point now);
    int motor_power(int output_port) const;
    double travel_cm(clock::time_point now);
    // The motor that moves the model: its state, and its turn since power-on
    // in counts (degrees) with the fraction.
    sim_motor::output_state drive_motor_state(clock::time_point now);
    double drive_motor_degrees(clock::time_point now);
    // Whole centimetres the sensor on that input port sees now; -1 when none sits there.
    int distance_cm(int input_port, clock::time_point now);

    // The model against the walls: it stops at a wall, its motor stalled.
    struct contact {
        int wall = 0;        // +1 touching the front wall, -1 the back wall, 0 free
        bool stalled = false; // the motor pushes against it
        int collisions = 0;  // times the model has run into a wall
    };
    contact drive_contact(clock::time_point now);

private:
    answer battery() const;
    answer set_output_state(const bytes& p, clock::time_point now);
    answer get_output_state(const bytes& p, clock::time_point now);
    answer reset_motor_position(const bytes& p, clock::time_point now);
    answer set_input_mode(const bytes& p);
    answer ls_write(const bytes& p, clock::time_point now);
    answer ls_status(const bytes& p, clock::time_point now);
    answer ls_read(const bytes& p, clock::time_point now);
    void rewire();
    // The motor on that port, which stops at the walls when it moves the model.
    sim_motor& motor(int output_port);
    int drive_port() const;
    sim_motor& drive_motor();

    const sim_options& options_;
    std::array<sim_motor, output_ports> motors_;
    std::array<sim_range_sensor, input_ports> sensors_;
};
