// SPDX-License-Identifier: GPL-3.0-or-later
// The walls stop the model: driving into one, the motor stalls there, its
// counters stand still, the sensor reads 0, and the run into it is counted.
// Worked out on a clock of the test's own.
#include "sim_test_support.h"
#include "sim_world.h"

#include <gtest/gtest.h>

using namespace sim_test;
using std::chrono::milliseconds;

namespace {

// A world whose time the test moves; power 100 drives 25 cm a second.
struct walled {
    void drive(int power) { run(output_state_telegram(0, power)); }
    void run(const bytes& telegram)
    {
        world.run(telegram[3], bytes(telegram.begin() + 4, telegram.end()), now);
    }
    void wait(int ms) { now += milliseconds(ms); }
    int count() { return world.block_tacho_count(now); }
    sim_world::contact contact() { return world.drive_contact(now); }

    sim_options options{.front_wall_cm = 10, .back_wall_cm = 5};
    sim_world world{options};
    sim_world::clock::time_point now{std::chrono::hours(2)};
};

class walled_world : public testing::Test, protected walled {};

} // namespace

TEST(walls, the_model_stops_at_the_wall_it_drives_into)
{
    const struct {
        int power, ms;
        int count, wall, front_cm, back_cm;
    } cases[] = {
        {100, 1000, 400, 1, 0, 15},   // 25 cm of drive, 10 cm of room
        {100, 300, 300, 0, 2, 12},    // short of it
        {-50, 2000, -200, -1, 15, 0}, // backwards into the back wall
        {-100, 100, -100, 0, 12, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "power " << c.power << " for " << c.ms << " ms");
        walled w;
        w.drive(c.power);
        w.wait(c.ms);
        EXPECT_EQ(w.count(), c.count);
        EXPECT_EQ(w.world.distance_cm(w.options.front_sensor_port, w.now), c.front_cm);
        EXPECT_EQ(w.world.distance_cm(w.options.back_sensor_port, w.now), c.back_cm);
        const sim_world::contact at = w.contact();
        EXPECT_EQ(at.wall, c.wall);
        EXPECT_EQ(at.stalled, c.wall != 0);
        EXPECT_EQ(at.collisions, c.wall != 0 ? 1 : 0);
        // Held there: more time turns nothing.
        w.wait(500);
        if (c.wall != 0) {
            EXPECT_EQ(w.count(), c.count);
        }
    }
}

TEST_F(walled_world, each_run_into_a_wall_counts_once)
{
    drive(100);
    wait(1000);
    wait(1000); // pushing on is the same collision
    EXPECT_EQ(contact().collisions, 1);
    drive(0);
    wait(100);
    EXPECT_EQ(contact().wall, 1);
    EXPECT_FALSE(contact().stalled);
    drive(-100); // back off 5 cm and in again
    wait(200);
    EXPECT_EQ(contact().wall, 0);
    drive(100);
    wait(400);
    EXPECT_EQ(contact().collisions, 2);
    EXPECT_EQ(count(), 400);
}

TEST_F(walled_world, a_stalled_motor_never_reaches_its_tacho_limit)
{
    run(output_state_telegram(0, 100, 7, 0x20, 1000));
    wait(2000);
    EXPECT_EQ(count(), 400);
    EXPECT_EQ(world.drive_motor_state(now).run_state, 0x20);
    EXPECT_TRUE(contact().stalled);
}

TEST_F(walled_world, a_wall_moved_away_lets_the_model_go_on_and_one_moved_onto_it_is_no_collision)
{
    drive(100);
    wait(1000);
    ASSERT_EQ(count(), 400);
    options.front_wall_cm = 20; // 10 cm more room from now on
    wait(200);
    EXPECT_EQ(count(), 600);
    wait(1000);
    EXPECT_EQ(count(), 800);
    EXPECT_EQ(contact().collisions, 2);

    drive(-100);
    wait(200);
    drive(0);
    ASSERT_EQ(count(), 600);
    options.back_wall_cm = -15; // right behind the standing model, 15 cm ahead of where it began
    EXPECT_EQ(contact().wall, -1);
    EXPECT_FALSE(contact().stalled);
    EXPECT_EQ(contact().collisions, 2);
    drive(-100);
    wait(500);
    EXPECT_EQ(count(), 600);
    EXPECT_TRUE(contact().stalled);
    EXPECT_EQ(contact().collisions, 2);
}

TEST_F(walled_world, only_the_motor_that_moves_the_model_meets_the_walls)
{
    run(output_state_telegram(1, 100));
    wait(1000);
    run(get_output_state_telegram(1));
    EXPECT_EQ(contact().collisions, 0);
    EXPECT_EQ(count(), 0);
}
