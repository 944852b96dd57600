// SPDX-License-Identifier: GPL-3.0-or-later
// The range sensor at bus address 0x02: a command register that takes a
// measurement, a distance register that holds it.
#include "sim_range_sensor.h"

#include "sim_codes.h"

#include <algorithm>

using namespace sim_codes;

sim_range_sensor::sim_range_sensor()
{
    // Nothing measured yet reads as out of range.
    registers_[range_distance_register] = 0xFF;
}

void sim_range_sensor::set_input_mode(int type)
{
    type_ = type;
    busy_left_ = 0;
    measured_at_ = {};
    rx_pending_ = 0;
    bus_error_ = false;
}

void sim_range_sensor::set_script(std::vector<int> readings)
{
    script_ = std::move(readings);
    script_next_ = 0;
}

bool sim_range_sensor::answers() const
{
    return wired_ && type_ == sensor_type_lowspeed_powered && !bus_error_;
}

int sim_range_sensor::next_reading(const std::function<int()>& world_reading)
{
    if (script_.empty())
        return world_reading();
    const int value = script_[script_next_];
    if (script_next_ + 1 < script_.size())
        ++script_next_;
    return value;
}

std::uint8_t sim_range_sensor::ls_write(const bytes& data, int rx_len, int busy_polls,
                                        std::chrono::milliseconds measuring, clock::time_point now,
                                        const std::function<int()>& world_reading)
{
    rx_pending_ = 0;
    busy_left_ = 0;
    if (!wired_ || type_ != sensor_type_lowspeed_powered)
        return status_bus_error;
    bus_error_ = data.empty() || data[0] != range_sensor_address;
    if (bus_error_)
        return status_bus_error;
    busy_left_ = busy_polls;
    rx_pending_ = std::clamp(rx_len, 0, static_cast<int>(ls_data_size));
    read_from_ = data.size() >= 2 ? data[1] : 0;
    for (std::size_t i = 2; i < data.size(); ++i)
        registers_[(read_from_ + i - 2) & 0xFF] = data[i];
    // 1 is a single measurement; 0 (off) leaves the last one held.
    if (data.size() >= 3 && read_from_ == range_command_register && data[2] == 1) {
        registers_[range_distance_register] =
            static_cast<std::uint8_t>(std::clamp(next_reading(world_reading), 0, 255));
        measured_at_ = now + measuring;
    }
    return status_ok;
}

sim_range_sensor::ls_answer sim_range_sensor::ls_status(const bus_moment& at)
{
    if (!answers())
        return {status_bus_error, 0, {}};
    if (busy(at)) {
        // A poll while the sensor measures is not one of the busy answers a write owes.
        if (busy_left_ > 0 && !measuring(at.now))
            --busy_left_;
        return {status_pending, 0, {}};
    }
    return {status_ok, rx_pending_, {}};
}

sim_range_sensor::ls_answer sim_range_sensor::ls_read(const bus_moment& at)
{
    if (!answers())
        return {status_bus_error, 0, {}};
    if (busy(at))
        return {status_pending, 0, {}};
    bytes data;
    for (int i = 0; i < rx_pending_; ++i)
        data.push_back(registers_[(read_from_ + i) & 0xFF]);
    rx_pending_ = 0;
    return {status_ok, 0, data};
}
