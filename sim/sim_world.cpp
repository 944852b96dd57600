// SPDX-License-Identifier: GPL-3.0-or-later
// Command by command, what the brick does and answers. Parameters are
// checked: a short telegram or a port out of range gets an error status.
#include "sim_world.h"

#include "sim_codes.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace sim_codes;

namespace {

// Appends the low byte first. Negative numbers arrive cast to unsigned and keep their two's
// complement bytes: -2 with width 2 gives FE FF.
void put_le(sim_world::bytes& out, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

sim_world::answer status_only(std::uint8_t status)
{
    return {status, {}};
}

// The error status for parameters shorter than size, or whose first byte (the
// port) is not below ports; none when they fit.
std::optional<std::uint8_t> misfit(const sim_world::bytes& p, std::size_t size, int ports)
{
    // The length is checked before p[0] is read, so size must be at least 1 or an empty telegram
    // would be read past its end.
    if (p.size() < size)
        return status_short_telegram;
    if (p[0] >= ports)
        return status_out_of_range;
    return std::nullopt;
}

} // namespace

sim_world::sim_world(const sim_options& options)
    : options_(options),
      motors_{sim_motor(options.counts_per_second_per_power),
              sim_motor(options.counts_per_second_per_power),
              sim_motor(options.counts_per_second_per_power)}
{
    if (options.front_sensor_port >= 0 && options.front_sensor_port < input_ports)
        sensors_[options.front_sensor_port].set_script(options.front_readings);
    // When both sensors are set to the same port the front one's script stays; the back readings
    // are not loaded.
    if (options.back_sensor_port >= 0 && options.back_sensor_port < input_ports
        && options.back_sensor_port != options.front_sensor_port)
        sensors_[options.back_sensor_port].set_script(options.back_readings);
    rewire();
}

// A port counts as wired when it is one of the two sensor ports or has a script, so this has to
// run again after a script changes.
void sim_world::rewire()
{
    for (int port = 0; port < input_ports; ++port)
        sensors_[port].set_wired(port == options_.front_sensor_port
                                 || port == options_.back_sensor_port
                                 || sensors_[port].scripted());
}

sim_world::answer sim_world::run(std::uint8_t command, const bytes& p, clock::time_point now)
{
    switch (command) {
    case cmd_battery:
        return battery();
    case cmd_play_tone:
        // Only the length is checked; a tone changes nothing in the world.
        return status_only(p.size() < 4 ? status_short_telegram : status_ok);
    case cmd_set_output_state:
        return set_output_state(p, now);
    case cmd_get_output_state:
        return get_output_state(p, now);
    case cmd_reset_motor_position:
        return reset_motor_position(p, now);
    case cmd_set_input_mode:
        return set_input_mode(p);
    case cmd_ls_write:
        return ls_write(p, now);
    case cmd_ls_status:
        return ls_status(p, now);
    case cmd_ls_read:
        return ls_read(p, now);
    default:
        return status_only(status_unknown_command);
    }
}

sim_world::answer sim_world::battery() const
{
    answer a;
    // The field is a signed 16-bit number: a brick may report a negative reading.
    const int mv = std::clamp(options_.battery_mv, -32768, 32767);
    put_le(a.data, static_cast<std::uint32_t>(mv), 2);
    return a;
}

// Ten bytes are required, up to the end of the tacho limit at offsets 6 to 9; the byte after it
// may be missing. Power and turn ratio are signed, so 9C means -100.
sim_world::answer sim_world::set_output_state(const bytes& p, clock::time_point now)
{
    // port, power, mode, regulation, turn ratio, run state, tacho limit (4), one more byte
    if (const auto bad = misfit(p, 10, output_ports))
        return status_only(*bad);
    motor(p[0]).set_output(static_cast<std::int8_t>(p[1]), p[2], p[3], static_cast<std::int8_t>(p[4]),
                             p[5], le32(p, 6), now);
    return {};
}

sim_world::answer sim_world::get_output_state(const bytes& p, clock::time_point now)
{
    if (const auto bad = misfit(p, 1, output_ports))
        return status_only(*bad);
    const sim_motor::output_state s = motor(p[0]).state(now);
    answer a;
    // Six single bytes starting with the echoed port, then four 32-bit fields: 22 bytes of data in
    // all.
    a.data = {p[0], static_cast<std::uint8_t>(s.power), static_cast<std::uint8_t>(s.mode),
              static_cast<std::uint8_t>(s.regulation), static_cast<std::uint8_t>(s.turn_ratio),
              static_cast<std::uint8_t>(s.run_state)};
    put_le(a.data, s.tacho_limit, 4);
    put_le(a.data, static_cast<std::uint32_t>(s.tacho_count), 4);
    put_le(a.data, static_cast<std::uint32_t>(s.block_tacho_count), 4);
    put_le(a.data, static_cast<std::uint32_t>(s.rotation_count), 4);
    return a;
}

sim_world::answer sim_world::reset_motor_position(const bytes& p, clock::time_point now)
{
    if (const auto bad = misfit(p, 2, output_ports))
        return status_only(*bad);
    motor(p[0]).reset_position(p[1] != 0, now);
    return {};
}

sim_world::answer sim_world::set_input_mode(const bytes& p)
{
    if (const auto bad = misfit(p, 3, input_ports))
        return status_only(*bad);
    sensors_[p[0]].set_input_mode(p[1]);
    return {};
}

// The length needed depends on p[1], which exists only once the telegram has two bytes; below
// three bytes the check therefore asks for a plain 3. With p[1] = 2 it asks for 5.
sim_world::answer sim_world::ls_write(const bytes& p, clock::time_point now)
{
    // port, bytes to send, bytes to receive, the bytes
    if (const auto bad = misfit(p, p.size() < 3 ? 3 : 3u + p[1], input_ports))
        return status_only(*bad);
    // Comes after the length check, which guarantees that p[1] and p[2] are there.
    if (p[1] > ls_data_size || p[2] > ls_data_size)
        return status_only(status_out_of_range);
    const int port = p[0];
    const bytes data(p.begin() + 3, p.begin() + 3 + p[1]);
    // Lets the sensor ask for the true distance at this moment. It refers to locals of this call,
    // so it must not be kept beyond it.
    const auto world = [&] { return distance_cm(port, now); };
    return status_only(sensors_[port].ls_write(data, p[2], options_.busy_polls,
                                               std::chrono::milliseconds(options_.measure_ms), now, world));
}

sim_world::answer sim_world::ls_status(const bytes& p, clock::time_point now)
{
    if (const auto bad = misfit(p, 1, input_ports))
        return status_only(*bad);
    const sim_range_sensor::ls_answer s = sensors_[p[0]].ls_status({now, options_.stay_busy});
    return {s.status, {static_cast<std::uint8_t>(s.bytes_ready)}};
}

sim_world::answer sim_world::ls_read(const bytes& p, clock::time_point now)
{
    if (const auto bad = misfit(p, 1, input_ports))
        return status_only(*bad);
    sim_range_sensor::ls_answer r = sensors_[p[0]].ls_read({now, options_.stay_busy});
    // The count is taken before the padding below; taken after it, it would always be
    // ls_data_size. The client gets a fixed-length block and learns from the count how much of it
    // is real.
    answer a{r.status, {static_cast<std::uint8_t>(r.data.size())}};
    r.data.resize(ls_data_size, 0);
    a.data.insert(a.data.end(), r.data.begin(), r.data.end());
    return a;
}

void sim_world::set_readings(int input_port, std::vector<int> readings)
{
    if (input_port < 0 || input_port >= input_ports)
        return;
    sensors_[input_port].set_script(std::move(readings));
    rewire();
}

// Gives the motor on a port that the caller has already checked, with its stops brought up to date
// if it drives the model. The stops are the wall distances turned into counts from the start,
// negative towards the back, so the model halts where distance_cm reaches 0. Going through here
// before asking a motor for its state keeps a moved wall from being missed.
sim_motor& sim_world::motor(int output_port)
{
    sim_motor& m = motors_[output_port];
    // The walls stop the model, and with it the motor that moves it; they
    // may have moved since it was last asked.
    if (output_port == drive_port())
        m.set_stops({-options_.back_wall_cm / cm_per_count, options_.front_wall_cm / cm_per_count});
    return m;
}

int sim_world::drive_port() const
{
    // A port outside the range falls to the nearest valid one, so -1 drives port 0 and motor()
    // never gets a bad index from here.
    return std::clamp(options_.motor_port, 0, output_ports - 1);
}

sim_motor& sim_world::drive_motor()
{
    return motor(drive_port());
}

sim_world::contact sim_world::drive_contact(clock::time_point now)
{
    sim_motor& m = drive_motor();
    // The getters below take no time, so the motor is first brought up to now; the returned state
    // itself is not needed.
    m.state(now);
    return {m.at_stop(), m.stalled(), m.collisions()};
}

int sim_world::block_tacho_count(clock::time_point now)
{
    return drive_motor().state(now).block_tacho_count;
}

sim_motor::output_state sim_world::drive_motor_state(clock::time_point now)
{
    return drive_motor().state(now);
}

double sim_world::drive_motor_degrees(clock::time_point now)
{
    return drive_motor().travel_counts(now);
}

void sim_world::set_block_tacho_count(int output_port, int count, clock::time_point now)
{
    if (output_port < 0 || output_port >= output_ports)
        return;
    motor(output_port).set_block_tacho_count(count, now);
}

int sim_world::motor_power(int output_port) const
{
    if (output_port < 0 || output_port >= output_ports)
        return 0;
    // Reads the array directly, since motor() may set stops and so cannot be called from a const
    // method.
    return motors_[output_port].power();
}

double sim_world::travel_cm(clock::time_point now)
{
    return drive_motor().travel_counts(now) * cm_per_count;
}

// Driving forward shortens the front distance and lengthens the back one. With walls at 50 and 20
// and 12.3 cm travelled, the front sensor sees 37 and the back one 32. A port with neither sensor
// gives -1; if both share a port, the front wins.
int sim_world::distance_cm(int input_port, clock::time_point now)
{
    double cm;
    if (input_port == options_.front_sensor_port)
        cm = options_.front_wall_cm - travel_cm(now);
    else if (input_port == options_.back_sensor_port)
        cm = options_.back_wall_cm + travel_cm(now);
    else
        return -1;
    // A wall set to a whole distance from a model that has moved must still
    // read that whole distance, whatever the rounding of the sum.
    constexpr double rounding_slack = 1e-9;
    // The slack lifts 29.9999999999 to 30 before rounding down. The clamp then keeps the result
    // within one byte: 300 cm reads as 255, and a wall set behind the sensor reads as 0.
    return static_cast<int>(std::clamp(std::floor(cm + rounding_slack), 0.0, 255.0));
}
