// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the simulated brick's tests: telegrams written as hex text and
// the client's side of a distance reading, spoken straight to a sim_brick.
#pragma once

#include "sim_brick.h"

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sim_test {

using bytes = std::vector<std::uint8_t>;

// "02 00 00 0B" -> {0x02, 0x00, 0x00, 0x0B}
inline bytes hex(const std::string& text)
{
    bytes out;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair)
        out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return out;
}

inline bytes battery_telegram() { return hex("02 00 00 0B"); }

inline bytes output_state_telegram(int port, int power, int mode = 7, int run_state = 0x20, std::uint32_t limit = 0)
{
    return {0x0D, 0x00, 0x80, 0x04, static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(power),
            static_cast<std::uint8_t>(mode), 0x01, 0x64, static_cast<std::uint8_t>(run_state),
            static_cast<std::uint8_t>(limit), static_cast<std::uint8_t>(limit >> 8),
            static_cast<std::uint8_t>(limit >> 16), static_cast<std::uint8_t>(limit >> 24), 0x00};
}

inline bytes get_output_state_telegram(int port)
{
    return {0x03, 0x00, 0x00, 0x06, static_cast<std::uint8_t>(port)};
}

inline bytes reset_position_telegram(int port, int relative)
{
    return {0x04, 0x00, 0x80, 0x0A, static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(relative)};
}

inline bytes input_mode_telegram(int port, int type = 0x0B)
{
    return {0x05, 0x00, 0x80, 0x05, static_cast<std::uint8_t>(port), static_cast<std::uint8_t>(type), 0x00};
}

// A low-speed write of data with rx bytes to receive.
inline bytes ls_write_telegram(int port, const bytes& data, int rx)
{
    bytes t = hex("00 00 80 0F");
    t[0] = static_cast<std::uint8_t>(data.size() + 5);
    for (int b : {port, static_cast<int>(data.size()), rx})
        t.push_back(static_cast<std::uint8_t>(b));
    for (std::uint8_t b : data)
        t.push_back(b);
    return t;
}

inline bytes ls_status_telegram(int port) { return {0x03, 0x00, 0x00, 0x0E, static_cast<std::uint8_t>(port)}; }
inline bytes ls_read_telegram(int port) { return {0x03, 0x00, 0x00, 0x10, static_cast<std::uint8_t>(port)}; }

inline std::int32_t le32(const bytes& b, std::size_t at)
{
    return static_cast<std::int32_t>(b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16)
                                     | (std::uint32_t(b.at(at + 3)) << 24));
}

// Status queries until the status is neither busy code; how many said busy.
// Gives up after a bound so a stuck brick fails the test instead of hanging it.
inline int poll_until_ready(sim_brick& brick, int port, int bound = 1000)
{
    for (int busy = 0; busy < bound; ++busy) {
        const bytes reply = brick.handle(ls_status_telegram(port));
        if (reply.size() < 5 || (reply[4] != 0x20 && reply[4] != 0xE0))
            return busy;
    }
    return bound;
}

// The client's distance reading: measure, ask for register 0x42, read one byte.
inline int read_distance(sim_brick& brick, int port)
{
    brick.handle(ls_write_telegram(port, {0x02, 0x41, 0x01}, 0));
    poll_until_ready(brick, port);
    brick.handle(ls_write_telegram(port, {0x02, 0x42}, 1));
    poll_until_ready(brick, port);
    const bytes reply = brick.handle(ls_read_telegram(port));
    return reply.size() > 6 ? reply[6] : -1;
}

inline int block_count_via_telegram(sim_brick& brick, int port)
{
    return le32(brick.handle(get_output_state_telegram(port)), 19);
}

// Long enough for a running motor to turn a good many counts.
inline void let_time_pass() { std::this_thread::sleep_for(std::chrono::milliseconds(120)); }

} // namespace sim_test
