// SPDX-License-Identifier: GPL-3.0-or-later
// One output port of the simulated brick: the motor's settings and its
// counters, which advance with time while it runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

class sim_motor {
public:
    using clock = std::chrono::steady_clock;

    // What the last output-state telegram set (run state also falls back to
    // idle when a tacho limit has been turned).
    struct output_settings {
        int power = 0;
        int mode = 0;
        int regulation = 0;
        int turn_ratio = 0;
        int run_state = 0;
        std::uint32_t tacho_limit = 0;
    };

    struct output_state : output_settings {
        std::int32_t tacho_count = 0;       // since power-on, never zeroed
        std::int32_t block_tacho_count = 0; // since the last relative reset
        std::int32_t rotation_count = 0;    // since the last absolute reset
    };

    explicit sim_motor(double counts_per_second_per_power = 10.0);

    // Where the motor's travel meets something solid, in counts since
    // power-on: driving into it, the motor stalls there and counts no more.
    struct stops {
        double low = -std::numeric_limits<double>::infinity();
        double high = std::numeric_limits<double>::infinity();
    };
    void set_stops(const stops& s) { stops_ = s; }
    // -1 at the low stop, +1 at the high one, 0 free (as of the last look).
    int at_stop() const { return at_stop_; }
    // Whether it pushes against the stop it stands at.
    bool stalled() const;
    // Times it has run into a stop.
    int collisions() const { return collisions_; }

    void set_output(int power, int mode, int regulation, int turn_ratio, int run_state,
                    std::uint32_t tacho_limit, clock::time_point now);
    // relative: zero the block tacho count; else the rotation count.
    void reset_position(bool relative, clock::time_point now);
    // As if the motor had turned count counts since the last relative reset.
    void set_block_tacho_count(std::int32_t count, clock::time_point now);
    output_state state(clock::time_point now);
    // Counts turned since power-on, with the fraction; this moves the model.
    double travel_counts(clock::time_point now);
    int power() const { return settings_.power; }

private:
    bool turning() const;
    // Brings the counters up to now: counters are worked out when asked.
    void advance(clock::time_point now);
    // Holds the travel at the stops, counting each arrival at one.
    void meet_stops();

    double counts_per_second_per_power_;
    output_settings settings_;
    double limit_left_ = 0; // counts still to go when a tacho limit is set
    double travel_ = 0;
    double block_base_ = 0;
    double rotation_base_ = 0;
    clock::time_point last_update_{};
    stops stops_;
    int at_stop_ = 0;
    int collisions_ = 0;
};
