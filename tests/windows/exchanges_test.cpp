// SPDX-License-Identifier: GPL-3.0-or-later
// Whole exchanges with the simulated brick behind COM5: readings, busy
// sensors, and a brick that is silent, late, cut short, noisy, talks garbage
// or hangs up.
#include "brick.h"
#include "drive_motor.h"
#include "link_on_com5.h"
#include "ultrasonic_sensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

int telegrams_with_code(const sim_on_com5& sim, unsigned char code)
{
    const auto t = sim.transcript();
    return static_cast<int>(
        std::count_if(t.begin(), t.end(), [&](const auto& telegram) { return telegram.size() > 3 && telegram[3] == code; }));
}

ultrasonic_sensor front_sensor(serial_link* link)
{
    ultrasonic_sensor front(0, link);
    front.set_input_mode(0x0B);
    return front;
}

std::vector<int> distances(serial_link* link, int count)
{
    ultrasonic_sensor front = front_sensor(link);
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(front.read_distance());
    return values;
}

std::vector<int> batteries(serial_link* link, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(brick(link).battery_millivolts());
    return values;
}

constexpr unsigned char status_code = 0x0E;
constexpr unsigned char ls_read_code = 0x10;

// What the devices make of a brick with these options: the values they
// decode, and counts of telegrams where the case is about polling.
struct exchange_case {
    const char* name;
    std::vector<std::string> options;
    std::function<std::vector<int>(serial_link*, const sim_on_com5&)> act;
    std::vector<int> expected;
};

void PrintTo(const exchange_case& c, std::ostream* os)
{
    *os << c.name;
}

class exchanges : public link_on_com5, public ::testing::WithParamInterface<exchange_case> {};

TEST_P(exchanges, decode_what_the_brick_says)
{
    const auto& c = GetParam();
    start(c.options);
    EXPECT_EQ(c.act(&link, *sim), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    devices, exchanges,
    ::testing::Values(
        exchange_case{"readings_come_back_as_the_sensor_took_them",
                      {"--front-readings", "80,255,0,30"},
                      [](serial_link* l, const sim_on_com5&) { return distances(l, 5); },
                      {80, 255, 0, 30, 30}},
        // Three busy answers and one ready answer after each of the two bus writes.
        exchange_case{"busy_sensor_is_polled_until_ready",
                      {"--front-readings", "57", "--busy", "3"},
                      [](serial_link* l, const sim_on_com5& s) {
                          const int d = distances(l, 1)[0];
                          return std::vector<int>{d, telegrams_with_code(s, status_code)};
                      },
                      {57, 8}},
        // A run limited by this sensor must stop rather than drive on blind.
        exchange_case{"sensor_that_stays_busy_reads_0",
                      {"--front-readings", "57", "--stay-busy"},
                      [](serial_link* l, const sim_on_com5& s) {
                          const int d = distances(l, 1)[0];
                          return std::vector<int>{d, telegrams_with_code(s, ls_read_code)};
                      },
                      {0, 0}},
        exchange_case{"battery_as_the_brick_says", {"--battery", "7728"},
                      [](serial_link* l, const sim_on_com5&) { return batteries(l, 1); }, {7728}},
        exchange_case{"silent_brick_reads_0_millivolts", {"--silent"},
                      [](serial_link* l, const sim_on_com5&) { return batteries(l, 1); }, {0}},
        exchange_case{"cut_reply_reads_0_millivolts", {"--cut", "6"},
                      [](serial_link* l, const sim_on_com5&) { return batteries(l, 1); }, {0}},
        exchange_case{"late_reply_within_the_start_bound_counts", {"--delay", "300"},
                      [](serial_link* l, const sim_on_com5&) { return batteries(l, 2); }, {7800, 7800}},
        // The first exchange after the open may wake the line: its bound is the waking one.
        exchange_case{"reply_begun_after_the_start_bound_is_missing", {"--delay", "1800"},
                      [](serial_link* l, const sim_on_com5&) { return batteries(l, 1); }, {0}},
        // Noise after a reply is dropped before the next telegram.
        exchange_case{"noise_after_replies_does_not_shift_the_next", {"--noise", "5", "--front-readings", "42"},
                      [](serial_link* l, const sim_on_com5&) {
                          std::vector<int> v = batteries(l, 2);
                          v.push_back(distances(l, 1)[0]);
                          return v;
                      },
                      {7800, 7800, 42}}),
    [](const auto& info) { return std::string(info.param.name); });

// What an earlier connection left in reply_buffer must not pass for a brick.
TEST_F(link_on_com5, silent_brick_at_a_later_connection_reads_0_millivolts)
{
    start();
    ASSERT_EQ(brick(&link).battery_millivolts(), 7800);
    start({"--silent"});
    EXPECT_EQ(brick(&link).battery_millivolts(), 0);
}

// Once the line is gone every exchange fails at once; the readings are 0.
TEST_F(link_on_com5, hung_up_brick_reads_0_and_takes_no_telegram)
{
    start({"--hangup-after", "1"});
    ASSERT_EQ(drive_motor(0, &link).stop(), 1);
    ASSERT_TRUE(wait_for_hang_up(link.handle));
    const auto begin = steady::now();
    EXPECT_EQ(brick(&link).battery_millivolts(), 0);
    EXPECT_EQ(drive_motor(0, &link).stop(), 0);
    EXPECT_LT(seconds_since(begin), 1.5);
    EXPECT_EQ(sim->transcript().size(), 1u);
}

// Random bytes in place of every reply, with noise after it so that reads
// fill at once: no read takes more than it asked for, and every telegram
// reaches the brick.
TEST_F(link_on_com5, garbage_replies_never_overfill_a_read)
{
    start({"--garbage", "--noise", "40", "--seed", "20240607"});
    ultrasonic_sensor sensor = front_sensor(&link);
    drive_motor motor(0, &link);
    const struct {
        std::function<void()> exchange;
        std::uint32_t asked;
    } exchanges[] = {
        {[&] { sensor.ls_status(); }, 6},
        {[&] { motor.position(); }, 27},
        {[&] { brick(&link).battery_millivolts(); }, 8},
    };
    constexpr int rounds = 60;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& e : exchanges) {
            e.exchange();
            ASSERT_LE(link.byte_count, e.asked) << "round " << round;
        }
    }
    EXPECT_EQ(motor.stop(), 1);
    EXPECT_EQ(sim->transcript_of(3 * rounds + 2).size(), static_cast<std::size_t>(3 * rounds + 2));
}

} // namespace
