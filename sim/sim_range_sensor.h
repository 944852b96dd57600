// SPDX-License-Identifier: GPL-3.0-or-later
// One input port of the simulated brick and the range sensor that may sit on
// it: the low-speed bus as the client sees it (writes, status, reads).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class sim_range_sensor {
public:
    using bytes = std::vector<std::uint8_t>;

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

    // data: bus address, register, values. A command register write of 1
    // takes a measurement from the script, else from world_reading().
    // Returns the status of the write.
    std::uint8_t ls_write(const bytes& data, int rx_len, int busy_polls,
                  const std::function<int()>& world_reading);
    ls_answer ls_status(bool stay_busy);
    ls_answer ls_read(bool stay_busy);

private:
    bool answers() const;
    bool busy(bool stay_busy) const { return stay_busy || busy_left_ > 0; }
    int next_reading(const std::function<int()>& world_reading);

    bool wired_ = false;
    int type_ = 0;
    bool bus_error_ = false;
    int busy_left_ = 0;
    int rx_pending_ = 0;
    std::uint8_t read_from_ = 0;
    std::array<std::uint8_t, 256> registers_{};
    std::vector<int> script_;
    std::size_t script_next_ = 0;
};
