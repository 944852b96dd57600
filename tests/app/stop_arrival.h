// SPDX-License-Identifier: GPL-3.0-or-later
// When the simulated brick first receives a stop of the motor, for tests that
// bound how soon a stop gets out (Linux only: the brick is served in the
// test's process).
#pragma once

#include <atomic>
#include <chrono>

class window_fixture;

class stop_arrival {
public:
    using clock = std::chrono::steady_clock;
    // Notes from now until destroyed.
    explicit stop_arrival(window_fixture& fixture);
    ~stop_arrival();
    stop_arrival(const stop_arrival&) = delete;
    stop_arrival& operator=(const stop_arrival&) = delete;

    bool seen() const { return at_ != 0; }
    // Milliseconds from since to the stop's arrival.
    long long ms_after(clock::time_point since) const;

private:
    window_fixture& fixture_;
    std::atomic<clock::rep> at_{0};
};
