// SPDX-License-Identifier: GPL-3.0-or-later
// The range sensors on the low-speed bus: set up by the input mode, measuring
// on command, scripted readings, busy answers after each write.
#include "sim_brick.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

using namespace sim_test;

namespace {

constexpr std::uint8_t bus_error = 0xDD;

std::uint8_t status_of(const bytes& reply)
{
    return reply.at(4);
}

} // namespace

TEST(sensor, answers_only_once_set_up_as_a_powered_low_speed_sensor)
{
    const struct {
        const char* what;
        int port;
        int type; // -1: no input mode sent
        bool answers;
    } cases[] = {
        {"front sensor, not set up", 0, -1, false},
        {"front sensor, other sensor type", 0, 0x07, false},
        {"front sensor, set up", 0, 0x0B, true},
        {"back sensor, set up", 1, 0x0B, true},
        {"nothing plugged in", 2, 0x0B, false},
    };
    for (const auto& c : cases) {
        sim_brick brick;
        if (c.type >= 0)
            brick.handle(input_mode_telegram(c.port, c.type));
        brick.handle(ls_write_telegram(c.port, {0x02, 0x42}, 1));
        const bytes status = brick.handle(ls_status_telegram(c.port));
        const bytes read = brick.handle(ls_read_telegram(c.port));
        if (c.answers) {
            EXPECT_EQ(status, hex("04 00 02 0E 00 01")) << c.what;
            EXPECT_EQ(status_of(read), 0) << c.what;
            EXPECT_EQ(read.at(5), 1) << c.what;
        } else {
            EXPECT_EQ(status, hex("04 00 02 0E DD 00")) << c.what;
            EXPECT_EQ(status_of(read), bus_error) << c.what;
            EXPECT_EQ(read.at(5), 0) << c.what;
        }
        EXPECT_EQ(read.size(), 22u) << c.what;
    }
}

TEST(sensor, only_the_sensor_address_answers)
{
    sim_brick brick;
    brick.handle(input_mode_telegram(0));
    brick.handle(ls_write_telegram(0, {0x04, 0x42}, 1));
    EXPECT_EQ(status_of(brick.handle(ls_status_telegram(0))), bus_error);
    EXPECT_EQ(read_distance(brick, 0), 120); // a good write clears the error
}

TEST(sensor, reading_is_held_until_the_next_measurement)
{
    sim_brick brick(sim_options{.front_readings = {50, 35}});
    brick.handle(input_mode_telegram(0));
    EXPECT_EQ(read_distance(brick, 0), 50);
    // Asking for the register again, or switching off, measures nothing new.
    for (const bytes& write : {bytes{0x02, 0x41, 0x00}, bytes{0x02, 0x42}}) {
        brick.handle(ls_write_telegram(0, write, 1));
        brick.handle(ls_write_telegram(0, {0x02, 0x42}, 1));
        EXPECT_EQ(brick.handle(ls_read_telegram(0)).at(6), 50);
    }
    EXPECT_EQ(read_distance(brick, 0), 35);
}

TEST(sensor, scripted_readings_come_in_turn_and_the_last_repeats)
{
    sim_brick brick(sim_options{.front_readings = {50, 35, 21}, .back_readings = {7}});
    brick.handle(input_mode_telegram(0));
    brick.handle(input_mode_telegram(1));
    std::vector<int> front;
    for (int i = 0; i < 5; ++i)
        front.push_back(read_distance(brick, 0));
    EXPECT_EQ(front, (std::vector<int>{50, 35, 21, 21, 21}));
    EXPECT_EQ(read_distance(brick, 1), 7);
}

TEST(sensor, readings_set_while_serving_replace_the_script)
{
    sim_brick brick;
    brick.handle(input_mode_telegram(0));
    brick.handle(input_mode_telegram(3));
    EXPECT_EQ(read_distance(brick, 0), 120);
    brick.set_readings(0, {9, 300, -4});
    EXPECT_EQ(read_distance(brick, 0), 9);
    EXPECT_EQ(read_distance(brick, 0), 255);
    EXPECT_EQ(read_distance(brick, 0), 0);
    brick.set_readings(0, {});
    EXPECT_EQ(read_distance(brick, 0), 120); // the world's again
    // A script plugs a sensor into a port that had none.
    brick.set_readings(3, {42});
    EXPECT_EQ(read_distance(brick, 3), 42);
}

TEST(sensor, status_is_busy_the_set_number_of_times_after_each_write)
{
    sim_brick brick(sim_options{.busy_polls = 3});
    brick.handle(input_mode_telegram(0));
    brick.handle(ls_write_telegram(0, {0x02, 0x41, 0x01}, 0));
    EXPECT_EQ(poll_until_ready(brick, 0), 3);
    // A read while busy gives nothing and uses up no busy answer.
    brick.handle(ls_write_telegram(0, {0x02, 0x42}, 1));
    const bytes early = brick.handle(ls_read_telegram(0));
    EXPECT_EQ(status_of(early), 0x20);
    EXPECT_EQ(early.at(5), 0);
    EXPECT_EQ(poll_until_ready(brick, 0), 3);
    EXPECT_EQ(brick.handle(ls_read_telegram(0)).at(6), 120);

    brick.set_busy_polls(0);
    brick.handle(ls_write_telegram(0, {0x02, 0x41, 0x01}, 0));
    EXPECT_EQ(poll_until_ready(brick, 0), 0);
}

// A single measurement takes its time: what reaches the brick before it is
// done answers busy, a status poll as much as a read; the fetch written
// meanwhile does not start it again, the next single measurement does.
TEST(sensor, measuring_takes_its_time)
{
    using std::chrono::milliseconds;
    const struct {
        int after_ms; // after the single-measurement command reached the brick
        bool busy;
    } cases[] = {{0, true}, {5, true}, {19, true}, {20, false}, {45, false}};
    for (const auto& c : cases) {
        sim_brick brick(sim_options{.front_readings = {42}, .measure_ms = 20});
        const auto start = sim_brick::clock::now();
        auto at = [&brick, start](const bytes& telegram, int ms) {
            return brick.feed(telegram.data(), telegram.size(), start + milliseconds(ms));
        };
        at(input_mode_telegram(0), 0);
        at(ls_write_telegram(0, {0x02, 0x41, 0x01}, 0), 0);
        at(ls_write_telegram(0, {0x02, 0x42}, 1), c.after_ms);
        EXPECT_EQ(status_of(at(ls_status_telegram(0), c.after_ms)), c.busy ? 0x20 : 0x00) << c.after_ms;
        const bytes read = at(ls_read_telegram(0), c.after_ms);
        EXPECT_EQ(status_of(read), c.busy ? 0x20 : 0x00) << c.after_ms;
        EXPECT_EQ(read.at(6), c.busy ? 0 : 42) << c.after_ms;
        // Done measuring: the next single measurement starts it afresh.
        at(ls_write_telegram(0, {0x02, 0x41, 0x01}, 0), 100);
        at(ls_write_telegram(0, {0x02, 0x42}, 1), 100);
        EXPECT_EQ(status_of(at(ls_status_telegram(0), 100 + c.after_ms)), c.busy ? 0x20 : 0x00) << c.after_ms;
    }
}

TEST(sensor, bytes_ready_counts_what_the_next_read_gives)
{
    sim_brick brick;
    brick.handle(input_mode_telegram(0));
    brick.handle(ls_write_telegram(0, {0x02, 0x41, 0x01}, 0));
    brick.handle(ls_write_telegram(0, {0x02, 0x42}, 1));
    EXPECT_EQ(brick.handle(ls_status_telegram(0)), hex("04 00 02 0E 00 01"));
    const bytes read = brick.handle(ls_read_telegram(0));
    EXPECT_EQ(bytes(read.begin(), read.begin() + 7), hex("14 00 02 10 00 01 78"));
    EXPECT_EQ(brick.handle(ls_status_telegram(0)), hex("04 00 02 0E 00 00"));
}
