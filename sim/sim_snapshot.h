// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's world at one moment, as a viewer draws it: where the
// model and the walls stand, what the sensors see and last said, the motor,
// the battery, the faults in force and the line.
#pragma once

#include "sim_motor.h"
#include "sim_options.h"

#include <chrono>
#include <cstdint>
#include <string>

struct sim_snapshot {
    using clock = std::chrono::steady_clock;

    struct reading {
        int cm = -1; // -1: none given yet
        clock::time_point at{};
    };

    clock::time_point taken{};

    // Positions along the track in centimetres: 0 where the model's sensors
    // stood at the start, forward positive, so the back wall stands below 0.
    double model_at_cm = 0;
    double front_wall_at_cm = 0;
    double back_wall_at_cm = 0;

    // What each sensor would read now (the truth), and the last reading it gave.
    int front_distance_cm = 0;
    int back_distance_cm = 0;
    reading front_reading;
    reading back_reading;

    // The motor that moves the model, and how far it has turned since
    // power-on in degrees (one tacho count is one degree), with the fraction.
    sim_motor::output_state motor;
    double motor_degrees = 0;

    // The model stops at a wall: which one it touches (+1 front, -1 back,
    // 0 none), whether its motor pushes against it, and how often it ran into one.
    int wall_touched = 0;
    bool stalled = false;
    int collisions = 0;

    // Everything the brick was told: battery, ports, walls, faults, line rate.
    sim_options options;
    std::uint64_t telegrams = 0;

    // The line, as the server serves it.
    bool line_up = false;
    std::string device;    // the pseudo-terminal serving now; empty while hung up
    std::string link_path; // the COM link that leads to it; empty when not published
    bool link_asleep = false; // the link has slept through a quiet spell: the next telegram waits to wake it
    std::uint64_t changes_done = 0; // requests to the server carried out so far
};
