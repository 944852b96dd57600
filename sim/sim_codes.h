// SPDX-License-Identifier: GPL-3.0-or-later
// The byte values of the telegram frame as the simulated brick reads and
// answers them: kinds, command codes and the status bytes it replies with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim_codes {

using bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kind_direct_reply = 0x00;
constexpr std::uint8_t kind_system_reply = 0x01;
constexpr std::uint8_t kind_reply = 0x02;
constexpr std::uint8_t no_reply_bit = 0x80;

constexpr std::uint8_t cmd_play_tone = 0x03;
constexpr std::uint8_t cmd_set_output_state = 0x04;
constexpr std::uint8_t cmd_set_input_mode = 0x05;
constexpr std::uint8_t cmd_get_output_state = 0x06;
constexpr std::uint8_t cmd_reset_motor_position = 0x0A;
constexpr std::uint8_t cmd_battery = 0x0B;
constexpr std::uint8_t cmd_ls_status = 0x0E;
constexpr std::uint8_t cmd_ls_write = 0x0F;
constexpr std::uint8_t cmd_ls_read = 0x10;

constexpr std::uint8_t status_ok = 0x00;
constexpr std::uint8_t status_pending = 0x20; // a bus transaction is under way
constexpr std::uint8_t status_short_telegram = 0xBD;
constexpr std::uint8_t status_unknown_command = 0xBE;
constexpr std::uint8_t status_out_of_range = 0xC0;
constexpr std::uint8_t status_bus_error = 0xDD; // nothing answers on that port

// A telegram is at most 64 bytes long, prefix included.
constexpr std::size_t max_telegram = 64;
constexpr std::size_t ls_data_size = 16;

constexpr std::uint8_t sensor_type_lowspeed_powered = 0x0B;
constexpr std::uint8_t range_sensor_address = 0x02;
constexpr std::uint8_t range_command_register = 0x41;
constexpr std::uint8_t range_distance_register = 0x42;
constexpr std::uint8_t mode_motor_on = 0x01;
constexpr std::uint8_t run_state_idle = 0x00;
constexpr std::uint8_t run_state_running = 0x20;

// A reply frame: length prefix, 0x02, the command, the status, the data.
bytes reply(std::uint8_t command, std::uint8_t status, const bytes& data = {});

// The little-endian 32-bit number at b[at] ... b[at + 3].
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at);

// "02 00 00 0B": upper-case hex pairs separated by blanks.
std::string hex_text(const bytes& b);

} // namespace sim_codes
