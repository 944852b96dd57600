// SPDX-License-Identifier: GPL-3.0-or-later
// Test fixture: the link opened on "\\.\COM5", where Wine reaches the
// simulated brick's pseudo-terminal. Each test starts the brick it needs.
#pragma once

#include "seconds_since.h"
#include "serial_link.h"
#include "sim_on_com5.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class link_on_com5 : public ::testing::Test {
protected:
    // A brick with these verimo-sim options, the link opened on it; an
    // earlier brick of the test ends first, as COM5 names one at a time.
    void start(const std::vector<std::string>& options = {}, int timeout_ms = 200)
    {
        link.close();
        sim.reset();
        sim = std::make_unique<sim_on_com5>(options);
        ASSERT_EQ(sim->failure(), "");
        ASSERT_EQ(link.open(sim_on_com5::port_name, timeout_ms, 8, 19200, 0), 1);
    }
    void TearDown() override
    {
        link.close();
        sim.reset();
    }

    std::unique_ptr<sim_on_com5> sim;
    serial_link link;
};

// What a brick with the default battery (7800 mV) answers to a battery query.
inline const std::vector<unsigned char>& battery_reply_7800()
{
    static const std::vector<unsigned char> reply = {0x05, 0x00, 0x02, 0x0B, 0x00, 0x78, 0x1E};
    return reply;
}

inline const std::vector<unsigned char>& battery_query()
{
    static const std::vector<unsigned char> telegram = {0x02, 0x00, 0x00, 0x0B};
    return telegram;
}

// For a brick told to hang up: waits (a few seconds at most) until the port says the line is gone.
inline bool wait_for_hang_up(serial_port::handle_type handle)
{
    for (int i = 0; i < 500 && serial_port::line_present(handle); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !serial_port::line_present(handle);
}
