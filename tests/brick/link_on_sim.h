// SPDX-License-Identifier: GPL-3.0-or-later
// Test fixture: the link opened on the simulated brick's pseudo-terminal.
#pragma once

#include "serial_link.h"
#include "sim_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

class link_on_sim : public ::testing::Test {
protected:
    void start(const sim_options& options = {})
    {
        link.close();
        sim = std::make_unique<sim_server>(options);
        ASSERT_FALSE(sim->slave_path().empty());
        ASSERT_EQ(link.open(sim->slave_path().c_str()), 1);
    }
    void SetUp() override { start(); }
    void TearDown() override { link.close(); }

    // Telegrams without a reply may still be on their way when the call returns.
    std::vector<sim_brick::bytes> transcript_of(std::size_t count)
    {
        for (int i = 0; i < 200 && sim->brick().transcript().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sim->brick().transcript();
    }

    std::unique_ptr<sim_server> sim;
    serial_link link;
};
