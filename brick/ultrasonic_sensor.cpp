// The ultrasonic range sensor: its registers over the low-speed bus and the
// single-measurement distance reading.
#include "ultrasonic_sensor.h"

#include "telegram.h"

#include <mutex>

namespace {

constexpr unsigned char bus_address = 0x02;
constexpr int register_command = 0x41;
constexpr int register_distance = 0x42;
constexpr int command_single_measurement = 1;
constexpr int sensor_type_lowspeed_powered = 0x0B;
// Prefix, 0x02, code, status, bytes read, the first data byte.
constexpr int ls_read_reply_used = 7;

} // namespace

void ultrasonic_sensor::rebind(int p, serial_link* l)
{
    std::lock_guard guard(l->lock());
    rebind_bus(p, l);
    offset = 0;
    scale = 1.0f;
}

int ultrasonic_sensor::write_register(int reg, int value)
{
    const unsigned char data[] = {bus_address, static_cast<unsigned char>(reg), static_cast<unsigned char>(value)};
    return ls_write(data, 3, 0);
}

bool ultrasonic_sensor::fetch_register(int reg, int& value)
{
    const unsigned char data[] = {bus_address, static_cast<unsigned char>(reg)};
    ls_write(data, 2, 1);
    if (!wait_until_ready())
        return false;
    std::lock_guard guard(link->lock());
    const unsigned char* received = ls_read();
    // A whole reply that read no byte off the bus (the sensor busy again)
    // carries no value.
    if (!reply_holds(link, ls_read_reply_used) || received[0] < 1)
        return false;
    value = received[1];
    return true;
}

int ultrasonic_sensor::read_register(int reg)
{
    int value = 0;
    return fetch_register(reg, value) ? value : 0;
}

// A sensor that stays busy or a brick that gives no whole reply reads as 0: a
// run limited by it stops rather than driving on without a distance.
int ultrasonic_sensor::read_distance()
{
    int centimetres = 0;
    return fetch_distance(centimetres) ? centimetres : 0;
}

bool ultrasonic_sensor::fetch_distance(int& centimetres)
{
    command(command_single_measurement);
    int raw = 0;
    if (!wait_until_ready() || !fetch_register(register_distance, raw))
        return false;
    std::lock_guard guard(link->lock());
    centimetres = static_cast<int>((raw + offset) * scale);
    return true;
}

int ultrasonic_sensor::initialise()
{
    set_input_mode(sensor_type_lowspeed_powered);
    for (int i = 0; i < 3; ++i)
        read_distance();
    switch_off();
    return 1;
}
