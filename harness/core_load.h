// SPDX-License-Identifier: GPL-3.0-or-later
// A machine with every core busy, for the tests and benchmarks of what the
// operator gets on a loaded laptop: one spinning thread per core for as long
// as the load lives, and never past its bound, so a failing test cannot leave
// the machine loaded.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class core_load {
public:
    explicit core_load(std::chrono::milliseconds bound);
    ~core_load();
    core_load(const core_load&) = delete;
    core_load& operator=(const core_load&) = delete;

private:
    std::atomic<bool> over_{false};
    std::vector<std::thread> threads_;
};
