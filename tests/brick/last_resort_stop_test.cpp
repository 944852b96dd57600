// SPDX-License-Identifier: GPL-3.0-or-later
// The last-resort stops, sent as a crash handler sends them, against the
// simulated brick: the motor's own stop telegram for every port it drove,
// and nothing once the port is closed.
#include "drive_motor.h"
#include "last_resort_stop.h"
#include "link_on_sim.h"

#include <algorithm>

namespace {

using last_resort_stop_on_sim = link_on_sim;

TEST_F(last_resort_stop_on_sim, sends_the_motors_own_stop_to_every_port_it_drove)
{
    drive_motor motor(0, &link);
    ASSERT_EQ(motor.run(70), 1);
    ASSERT_EQ(motor.set_port(2), 1);
    ASSERT_EQ(motor.run(-50), 1);
    ASSERT_EQ(transcript_of(2).size(), 2u);
    ASSERT_EQ(sim->brick().motor_power(0), 70);

    ASSERT_TRUE(last_resort_stop::send_now());
    const std::vector<sim_brick::bytes> last_resort = transcript_of(4);
    ASSERT_GE(last_resort.size(), 4u);
    EXPECT_EQ(sim->brick().motor_power(0), 0);
    EXPECT_EQ(sim->brick().motor_power(2), 0);

    // The builder's stops, written the usual way, are the same bytes.
    sim->brick().clear_transcript();
    ASSERT_EQ(motor.stop_on(0), 1);
    ASSERT_EQ(motor.stop_on(2), 1);
    const std::vector<sim_brick::bytes> usual = transcript_of(2);
    ASSERT_EQ(usual.size(), 2u);
    for (const sim_brick::bytes& stop : usual)
        EXPECT_NE(std::find(last_resort.begin() + 2, last_resort.end(), stop), last_resort.end());
}

TEST_F(last_resort_stop_on_sim, sends_nothing_once_the_port_is_closed)
{
    drive_motor motor(0, &link);
    ASSERT_EQ(motor.run(70), 1);
    ASSERT_EQ(transcript_of(1).size(), 1u);
    link.close();
    EXPECT_FALSE(last_resort_stop::send_now());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sim->brick().transcript().size(), 1u);
}

} // namespace
