// SPDX-License-Identifier: GPL-3.0-or-later
// The ultrasonic range sensor: its registers over the low-speed bus and the
// single-measurement distance reading.
#include "ultrasonic_sensor.h"

namespace {

constexpr unsigned char bus_address = 0x02;
constexpr int register_command = 0x41;
constexpr int register_distance = 0x42;
constexpr int command_single_measurement = 1;
constexpr int sensor_type_lowspeed_powered = 0x0B;
// Prefix, 0x02, code, status, bytes read, the first data byte.
constexpr int ls_read_bytes_read = 5;
constexpr int ls_read_reply_used = 7;

} // namespace

void ultrasonic_sensor::rebind(int p, serial_link* l)
{
    rebind_bus(p, l);
    offset = 0;
    scale = 1.0f;
}

int ultrasonic_sensor::write_register(int reg, int value)
{
    const unsigned char data[] = {bus_address, static_cast<unsigned char>(reg), static_cast<unsigned char>(value)};
    return ls_write(data, 3, 0);
}

int ultrasonic_sensor::command(int value)
{
    return write_register(register_command, value);
}

bool ultrasonic_sensor::select_register(int reg)
{
    const unsigned char data[] = {bus_address, static_cast<unsigned char>(reg)};
    ls_write(data, 2, 1);
    return wait_until_ready();
}

std::optional<int> ultrasonic_sensor::read_selected(const std::function<void()>& behind)
{
    ask_ls_read();
    if (behind)
        behind();
    const reply r = take_ls_read();
    // A whole reply that read no byte off the bus (the sensor busy again)
    // carries no value.
    if (!r.holds(ls_read_reply_used, command_code::ls_read) || r.at(ls_read_bytes_read) < 1)
        return std::nullopt;
    return r.at(ls_read_bytes_read + 1);
}

int ultrasonic_sensor::read_distance()
{
    return given_distance().value_or(0);
}

std::optional<int> ultrasonic_sensor::given_distance()
{
    return take_reading({});
}

bool ultrasonic_sensor::fetch_distance(int& centimetres, const riding_exchange& behind)
{
    const std::optional<int> reading = take_reading(behind);
    if (reading)
        centimetres = *reading;
    return reading.has_value();
}

std::optional<int> ultrasonic_sensor::take_reading(const riding_exchange& behind)
{
    command(command_single_measurement);
    const bool selected = wait_until_ready() && select_register(register_distance);
    std::optional<int> raw;
    if (selected) {
        raw = read_selected(behind.send);
    } else if (behind.send) {
        // Nothing of this reading is on its way, but a late reply may be.
        link->discard_input();
        behind.send();
    }
    const std::optional<int> centimetres =
        raw ? std::optional<int>(static_cast<int>((*raw + offset) * scale)) : std::nullopt;
    if (behind.take)
        behind.take(centimetres);
    return centimetres;
}

int ultrasonic_sensor::initialise()
{
    set_input_mode(sensor_type_lowspeed_powered);
    for (int i = 0; i < 3; ++i)
        read_distance();
    switch_off();
    return 1;
}
