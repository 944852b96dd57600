// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes in place of the brick's replies, for a few thousand exchanges:
// no read takes more than its count, and once the brick answers properly
// again the very next exchanges decode its true values (nothing of the
// garbage is left to shift them).
#include "brick.h"
#include "drive_motor.h"
#include "link_on_sim.h"
#include "ultrasonic_sensor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct garbage_case {
    const char* name;
    // Noise after each reply makes every read fill its count at once instead
    // of ending on the gap timeout, so many more exchanges fit the time.
    int stray_bytes;
    int rounds;
    // A distance and a register reading every this many rounds, a battery
    // reading (which pauses 80 ms) every ten times as many.
    int distance_every;
};

void PrintTo(const garbage_case& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int true_millivolts = 7321;
constexpr int true_distance = 57;
constexpr int true_count = 4321;

class garbage_replies : public link_on_sim, public ::testing::WithParamInterface<garbage_case> {
protected:
    void SetUp() override
    {
        sim_options options;
        options.garbage = true;
        options.stray_bytes = GetParam().stray_bytes;
        options.seed = 20240607;
        options.keep_transcript = false;
        options.battery_mv = true_millivolts;
        options.front_readings = {true_distance};
        start(options);
        sim->brick().set_block_tacho_count(0, true_count);
    }

    // The bytes of the last read never exceed what was asked for.
    void expect_within(int count)
    {
        EXPECT_LE(link.byte_count, static_cast<std::uint32_t>(count));
    }
};

TEST_P(garbage_replies, leave_nothing_behind_that_shifts_the_next_true_reply)
{
    const garbage_case& c = GetParam();
    ultrasonic_sensor sensor(0, &link);
    drive_motor motor(0, &link);
    brick battery(&link);
    sensor.set_input_mode(0x0B);

    for (int round = 0; round < c.rounds; ++round) {
        sensor.ls_status();
        expect_within(6);
        motor.position();
        expect_within(27);
        if (round % c.distance_every != 0)
            continue;
        sensor.read_distance();
        expect_within(24);
        sensor.given_distance();
        expect_within(24);
        if (round % (10 * c.distance_every) != 0)
            continue;
        battery.battery_millivolts();
        expect_within(8);
    }
    EXPECT_GE(sim->brick().telegram_count(), 2 * c.rounds);
    EXPECT_FALSE(link.lost());

    sim->brick().set_garbage(false);
    sim->brick().set_stray_bytes(0);
    // Noise of the last garbage reply may still be on its way.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(battery.battery_millivolts(), true_millivolts);
    EXPECT_EQ(sensor.read_distance(), true_distance);
    EXPECT_EQ(motor.position(), true_count);
    EXPECT_EQ(sensor.ls_status(), 1);
    EXPECT_EQ(sensor.status, 0);
}

INSTANTIATE_TEST_SUITE_P(link, garbage_replies,
                         ::testing::Values(garbage_case{"short_replies", 0, 40, 2},
                                           garbage_case{"replies_with_noise", 40, 1500, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
