// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the simulated brick can be told: its battery, the track it
// stands on, scripted readings and the faults it can play.
#pragma once

#include <cstdint>
#include <vector>

// How the link to the PC behaves beyond its line rate: a radio or an adapter
// between the two. All off: a bare wire.
struct sim_link {
    int turnaround_ms = 0;    // the link changes direction before each reply
    int jitter_ms = 0;        // each turnaround varies by up to this much either way, never below 0
    int sleep_after_ms = 0;   // > 0: this long without traffic puts the link to sleep...
    int wake_ms = 0;          // ...and the first telegram then waits this long on its way down
    int latency_timer_ms = 0; // > 0: replies reach the PC in chunks, one every this many milliseconds

    bool operator==(const sim_link&) const = default;
};

struct sim_options {
    int battery_mv = 7800;    // reported as a signed 16-bit number, so clamped to -32768 ... 32767

    // The model stands on a straight track between two walls (centimetres).
    double front_wall_cm = 120.0;
    double back_wall_cm = 80.0;
    int front_sensor_port = 0; // input port carrying the front sensor (0 = Port 1)
    int back_sensor_port = 1;
    int motor_port = 0;        // output port whose motor moves the model (0 = A)
    double counts_per_second_per_power = 10.0; // tacho counts per second at power 1

    // Scripted readings per sensor: one value per measurement, the last repeated.
    std::vector<int> front_readings{};
    std::vector<int> back_readings{};

    // Low-speed status answers busy (0x20) this many times after each low-speed write.
    int busy_polls = 0;
    // > 0: a single measurement takes this long; until it is done the sensor's
    // status and reads answer busy. 0: the reading is there at once.
    int measure_ms = 0;

    // Faults.
    bool silent = false;          // no replies at all
    bool deaf = false;            // telegrams are lost on the way: none is carried out nor answered
    int reply_delay_ms = 0;       // every reply waits this long
    int cut_replies_to = -1;      // >= 0: replies are cut to this many bytes
    int silent_after = -1;        // >= 0: no replies after this many telegrams
    int hangup_after = -1;        // >= 0: the line hangs up after this many telegrams
    bool stay_busy = false;       // the low-speed status stays busy
    int stray_bytes = 0;          // bytes of noise sent after each reply
    bool garbage = false;         // replies are random bytes
    int line_rate_baud = 0;       // > 0: every exchange takes its wire time at this rate (10 bits a byte)
    sim_link link{};              // turnaround, power saving, adapter timer
    std::uint32_t seed = 1;       // for garbage, noise and the link's jitter

    // Keep every telegram in memory for transcript(); a long practice
    // session turns it off.
    bool keep_transcript = true;
};
