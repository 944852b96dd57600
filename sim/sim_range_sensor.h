// SPDX-License-Identifier: GPL-3.0-or-later
// One input port of the simulated brick and the range sensor that may sit on
// it: the low-speed bus as the client sees it (writes, status, reads).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class sim_range_sensor {
public:
    using bytes = std::vector<std::uint8_t>;
    using clock = std::chrono::steady_clock;

    struct ls_answer {
        std::uint8_t status = 0;
        int bytes_ready = 0; // a status query: bytes waiting to be read
        bytes data;          // a read: the bytes read
    };

    sim_range_sensor();

    // Whether a sensor is plugged into this port at all.
    void set_wired(bool wired) { wired_ = wired; }
    void set_input_mode(int type);
    // Each measurement takes the next value, the last one repeated; empty: the world's.
    void set_script(std::vector<int> readings);
    bool scripted() const { return !script_.empty(); }

    // What a low-speed exchange finds beside its bytes.
    struct bus_moment {
        clock::time_point now;
        bool stay_busy = false;
    };

    // data: bus address, register, values. A command register write of 1
    // takes a measurement from the script, else from world_reading(); the
    // sensor measures for measuring from now on. Returns the status of the write.
    std::uint8_t ls_write(const bytes& data, int rx_len, int busy_polls, std::chrono::milliseconds measuring,
                          clock::time_point now, const std::function<int()>& world_reading);
    ls_answer ls_status(const bus_moment& at);
    ls_answer ls_read(const bus_moment& at);

private:
    bool answers() const;
    bool measuring(clock::time_point now) const { return now < measured_at_; }
    bool busy(const bus_moment& at) const { return at.stay_busy || busy_left_ > 0 || measuring(at.now); }
    int next_reading(const std::function<int()>& world_reading);

    bool wired_ = false;
    int type_ = 0;
    bool bus_error_ = false;
    int busy_left_ = 0;
    // When the single measurement under way is done.
    clock::time_point measured_at_{};
    int rx_pending_ = 0;
    std::uint8_t read_from_ = 0;
    std::array<std::uint8_t, 256> registers_{};
    std::vector<int> script_;
    std::size_t script_next_ = 0;
};
