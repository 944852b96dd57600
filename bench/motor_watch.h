// SPDX-License-Identifier: GPL-3.0-or-later
// The motor telegrams the simulated brick receives, timed by the steady clock:
// when the last stop came, and how many run telegrams came before it.
#pragma once

#include "sim_brick.h"

#include <atomic>
#include <chrono>
#include <optional>

using motor_clock = std::chrono::steady_clock;

// Motor telegrams (set output state) as the brick receives them, by the
// steady clock. Make it before the brick's server: the brick's thread may call
// it until the server stops.
class motor_watch {
public:
    using clock_type = motor_clock;

    void watch(sim_brick& brick)
    {
        brick.on_telegram([this](const sim_brick::bytes& t) {
            constexpr std::size_t output_state_size = 15;
            if (t.size() != output_state_size || t[3] != 0x04)
                return;
            if (t[5] == 0)
                stopped_at_ = clock_type::now().time_since_epoch().count();
            else
                ++starts_;
        });
    }
    void clear()
    {
        stopped_at_ = 0;
        starts_ = 0;
    }
    std::optional<clock_type::time_point> stopped_at() const
    {
        const auto at = stopped_at_.load();
        return at == 0 ? std::nullopt : std::optional(clock_type::time_point(clock_type::duration(at)));
    }
    int starts() const { return starts_; }

private:
    std::atomic<clock_type::rep> stopped_at_{0};
    std::atomic<int> starts_{0};
};
