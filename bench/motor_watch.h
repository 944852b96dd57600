// SPDX-License-Identifier: GPL-3.0-or-later
// The window's benchmarks time a stop at the brick: the motor telegrams as the
// simulated brick receives them.
#pragma once

#include "window_fixture.h"

#include <atomic>
#include <chrono>
#include <optional>

using motor_clock = std::chrono::steady_clock;

// Motor telegrams (set output state) as the brick receives them, by the
// steady clock. Make it before the fixture: the brick's thread may call it
// until the fixture ends.
class motor_watch {
public:
    void watch(fixture_brick& brick)
    {
        brick.on_telegram([this](const sim_brick::bytes& t) {
            constexpr std::size_t output_state_size = 15;
            if (t.size() != output_state_size || t[3] != 0x04)
                return;
            if (t[5] == 0)
                stopped_at_ = motor_clock::now().time_since_epoch().count();
            else
                ++starts_;
        });
    }
    void clear()
    {
        stopped_at_ = 0;
        starts_ = 0;
    }
    std::optional<motor_clock::time_point> stopped_at() const
    {
        const auto at = stopped_at_.load();
        return at == 0 ? std::nullopt : std::optional(motor_clock::time_point(motor_clock::duration(at)));
    }
    int starts() const { return starts_; }

private:
    std::atomic<motor_clock::rep> stopped_at_{0};
    std::atomic<int> starts_{0};
};
