// SPDX-License-Identifier: GPL-3.0-or-later
// The world behind the simulated brick: a running motor moves the model
// between its walls, the counters count that travel, the sensors see it.
#include "sim_brick.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

using namespace sim_test;

namespace {

// Sends telegrams straight to a simulated brick, lets real time pass and compares three views of
// the same motion: the motor's counters, the distances the sensors report and the brick's own
// accessors. Sensors answer with a distance only after their input mode is set, which the fixture
// does for ports 0 and 1. Tests that need exact equality stop the motor before they read, while
// those with a running motor check only the direction of change.
struct world_reading {
    int block_count;
    int front;
    int back;
};

// The three values are asked for one after another, in the order written. With the motor running
// they belong to slightly different moments, so they should not be added up or compared exactly.
world_reading look(sim_brick& brick)
{
    return {block_count_via_telegram(brick, 0), read_distance(brick, 0), read_distance(brick, 1)};
}

// A brick with both sensors set up as the client sets them up.
class world_test : public testing::Test {
protected:
    explicit world_test(sim_options o = {}) : brick(o)
    {
        brick.handle(input_mode_telegram(0));
        brick.handle(input_mode_telegram(1));
    }
    sim_brick brick;
};

} // namespace

TEST_F(world_test, model_starts_between_the_walls)
{
    const world_reading start = look(brick);
    EXPECT_EQ(start.block_count, 0);
    EXPECT_EQ(start.front, 120);
    EXPECT_EQ(start.back, 80);
    EXPECT_EQ(brick.distance_cm(0), 120);
    EXPECT_EQ(brick.distance_cm(1), 80);
    // No sensor sits on port 2, which -1 tells apart from a distance of 0 at a wall.
    EXPECT_EQ(brick.distance_cm(2), -1);
}

TEST_F(world_test, forward_run_moves_towards_the_front_wall)
{
    brick.handle(output_state_telegram(0, 70));
    let_time_pass();
    const world_reading moved = look(brick);
    EXPECT_GT(moved.block_count, 0);
    EXPECT_LT(moved.front, 120);
    EXPECT_GT(moved.back, 80);
    EXPECT_EQ(brick.motor_power(0), 70);

    brick.handle(output_state_telegram(0, 0));
    // Read after the stop, so that any later count, direct or by telegram, must equal it.
    const int stopped_at = brick.block_tacho_count();
    let_time_pass();
    EXPECT_EQ(brick.block_tacho_count(), stopped_at);
    EXPECT_EQ(block_count_via_telegram(brick, 0), stopped_at);
}

TEST_F(world_test, reverse_run_moves_towards_the_back_wall)
{
    brick.handle(output_state_telegram(0, -70));
    let_time_pass();
    const world_reading moved = look(brick);
    EXPECT_LT(moved.block_count, 0);
    EXPECT_GT(moved.front, 120);
    EXPECT_LT(moved.back, 80);
}

TEST_F(world_test, output_state_reply_echoes_the_settings_of_a_run)
{
    brick.handle(output_state_telegram(0, -70));
    const bytes reply = brick.handle(get_output_state_telegram(0));
    ASSERT_EQ(reply.size(), 27u);
    // 19 00 is the length, low byte first: 25 bytes follow, 27 in all. BA is the power -70 as a
    // signed byte (256 - 70 = 186). 07 and 20 are the mode and run state of the run.
    EXPECT_EQ(bytes(reply.begin(), reply.begin() + 11), hex("19 00 02 06 00 00 BA 07 01 64 20"));
    EXPECT_EQ(le32(reply, 11), 0); // no tacho limit
}

TEST_F(world_test, relative_reset_zeroes_the_block_count_but_not_the_position)
{
    brick.handle(output_state_telegram(0, 70));
    let_time_pass();
    brick.handle(output_state_telegram(0, 0));
    const bytes before = brick.handle(get_output_state_telegram(0));
    const int front = read_distance(brick, 0);
    // Without a count above 0 the reset would have nothing to clear and the checks below would
    // prove little.
    ASSERT_GT(le32(before, 19), 0);

    brick.handle(reset_position_telegram(0, 1));
    const bytes after = brick.handle(get_output_state_telegram(0));
    EXPECT_EQ(le32(after, 19), 0);                   // block tacho count
    EXPECT_EQ(le32(after, 15), le32(before, 15));    // tacho count stays
    EXPECT_EQ(le32(after, 23), le32(before, 23));    // rotation count stays
    EXPECT_EQ(read_distance(brick, 0), front);

    // The last argument picks the counter: 1 cleared the block count at byte 19, 0 clears the
    // rotation count at byte 23. The tacho count at byte 15 survives both.
    brick.handle(reset_position_telegram(0, 0));
    const bytes absolute = brick.handle(get_output_state_telegram(0));
    EXPECT_EQ(le32(absolute, 23), 0);
    EXPECT_EQ(le32(absolute, 15), le32(before, 15));
}

TEST_F(world_test, set_block_count_is_reported_exactly_after_a_run)
{
    brick.handle(output_state_telegram(0, 70));
    let_time_pass();
    brick.handle(output_state_telegram(0, 0));
    const bytes before = brick.handle(get_output_state_telegram(0));
    const int front = read_distance(brick, 0);

    // The values go up, down, below zero and to zero, each replacing the one before, while the
    // distance and the tacho count must not follow.
    for (int count : {3600, 100, -10, 0}) {
        brick.set_block_tacho_count(0, count);
        const bytes after = brick.handle(get_output_state_telegram(0));
        EXPECT_EQ(le32(after, 19), count);
        EXPECT_EQ(le32(after, 15), le32(before, 15)); // the model has not moved
        EXPECT_EQ(read_distance(brick, 0), front);
    }
}

// Each case spoils one of the three conditions and leaves the other two as in a normal run; mode
// 0x06 is 7 without its lowest bit. A new brick per case keeps motion from carrying over.
TEST(world, motor_turns_only_when_switched_on_running_and_powered)
{
    const struct {
        const char* what;
        int power, mode, run_state;
    } still[] = {
        {"power 0", 0, 7, 0x20},
        {"motor-on bit clear", 70, 0x06, 0x20},
        {"run state idle", 70, 7, 0x00},
    };
    for (const auto& c : still) {
        sim_brick b;
        b.handle(output_state_telegram(0, c.power, c.mode, c.run_state));
        let_time_pass();
        EXPECT_EQ(b.block_tacho_count(), 0) << c.what;
        EXPECT_EQ(b.distance_cm(0), 120) << c.what;
    }
}

TEST_F(world_test, tacho_limit_stops_the_motor)
{
    // At power 100 the motor turns 1000 counts a second, so a limit of 10 is reached in about 10
    // ms. The count must then be exactly 10, with no overshoot.
    brick.handle(output_state_telegram(0, 100, 7, 0x20, 10));
    let_time_pass();
    const bytes reply = brick.handle(get_output_state_telegram(0));
    EXPECT_EQ(le32(reply, 19), 10);
    EXPECT_EQ(reply[10], 0x00); // idle again
}

TEST_F(world_test, only_the_drive_motor_moves_the_model)
{
    brick.handle(output_state_telegram(1, 70));
    let_time_pass();
    EXPECT_GT(block_count_via_telegram(brick, 1), 0);
    // The accessor without a port reads the motor that moves the model, here port 0, so port 1 can
    // count while this stays at 0.
    EXPECT_EQ(brick.block_tacho_count(), 0);
    EXPECT_EQ(brick.distance_cm(0), 120);

    sim_brick on_b(sim_options{.motor_port = 1});
    on_b.handle(output_state_telegram(1, 70));
    let_time_pass();
    EXPECT_GT(on_b.block_tacho_count(), 0);
    EXPECT_LT(on_b.distance_cm(0), 120);
}

TEST(world, readings_stay_within_a_byte_past_the_walls)
{
    sim_brick brick(sim_options{.front_wall_cm = 1, .back_wall_cm = 254.5});
    brick.handle(input_mode_telegram(0));
    brick.handle(input_mode_telegram(1));
    EXPECT_EQ(read_distance(brick, 1), 254);
    brick.handle(output_state_telegram(0, 100));
    let_time_pass();
    EXPECT_EQ(read_distance(brick, 0), 0);
    // The model stops after 1 cm at the front wall, which leaves 255.5 cm behind it; the reply has
    // one byte for that, at most 255.
    EXPECT_EQ(read_distance(brick, 1), 255);
}

TEST(world, sensors_sit_on_the_ports_they_are_given)
{
    sim_brick brick(sim_options{.front_sensor_port = 3, .back_sensor_port = 2});
    // Port 0 gets the same mode as the others, so its DD status below comes from having no sensor
    // there, not from a missing setup.
    for (int port = 0; port < 4; ++port)
        brick.handle(input_mode_telegram(port));
    EXPECT_EQ(read_distance(brick, 3), 120);
    EXPECT_EQ(read_distance(brick, 2), 80);
    EXPECT_EQ(brick.handle(ls_status_telegram(0)), hex("04 00 02 0E DD 00"));
}
