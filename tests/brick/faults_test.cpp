// Random bytes in place of the brick's replies, for a few thousand exchanges:
// the devices decode whatever arrives without reading or writing out of
// bounds, and every distance and register value stays a byte.
#include "brick.h"
#include "drive_motor.h"
#include "link_on_sim.h"
#include "ultrasonic_sensor.h"

#include <gtest/gtest.h>

#include <climits>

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

class garbage_replies : public link_on_sim, public ::testing::WithParamInterface<garbage_case> {
protected:
    void SetUp() override
    {
        sim_options options;
        options.garbage = true;
        options.stray_bytes = GetParam().stray_bytes;
        options.seed = 20240607;
        options.keep_transcript = false;
        start(options);
    }
};

TEST_P(garbage_replies, decode_to_values_in_range)
{
    const garbage_case& c = GetParam();
    ultrasonic_sensor sensor(0, &link);
    drive_motor motor(0, &link);
    brick battery(&link);
    sensor.set_input_mode(0x0B);

    for (int round = 0; round < c.rounds; ++round) {
        sensor.ls_status();
        ASSERT_GE(sensor.status, 0);
        ASSERT_LE(sensor.status, 255);
        ASSERT_GE(sensor.bytes_ready, SCHAR_MIN);
        ASSERT_LE(sensor.bytes_ready, SCHAR_MAX);
        motor.position();
        if (round % c.distance_every != 0)
            continue;
        const int distance = sensor.read_distance();
        ASSERT_GE(distance, 0);
        ASSERT_LE(distance, 255);
        const int value = sensor.read_register(0x42);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 255);
        if (round % (10 * c.distance_every) != 0)
            continue;
        const int millivolts = battery.battery_millivolts();
        ASSERT_GE(millivolts, SHRT_MIN);
        ASSERT_LE(millivolts, SHRT_MAX);
    }
    // Every exchange reached the brick, and the link still carries telegrams.
    EXPECT_GE(sim->brick().telegram_count(), 2 * c.rounds);
    EXPECT_EQ(motor.stop(), 1);
}

INSTANTIATE_TEST_SUITE_P(link, garbage_replies,
                         ::testing::Values(garbage_case{"short_replies", 0, 40, 2},
                                           garbage_case{"replies_with_noise", 40, 1500, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
