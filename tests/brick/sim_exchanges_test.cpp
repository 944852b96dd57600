// Whole exchanges with the simulated brick: readings, busy sensors, a brick
// that falls silent, and two threads sharing the link.
#include "brick.h"
#include "drive_motor.h"
#include "link_on_sim.h"
#include "ultrasonic_sensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

std::size_t telegrams_with_code(const std::vector<sim_brick::bytes>& transcript, unsigned char code)
{
    return static_cast<std::size_t>(std::count_if(transcript.begin(), transcript.end(),
                                                  [&](const auto& t) { return t.size() > 3 && t[3] == code; }));
}

TEST_F(link_on_sim, readings_come_back_as_the_sensor_took_them)
{
    sim_options options;
    options.front_readings = {80, 255, 0, 30};
    start(options);
    ultrasonic_sensor front(0, &link);
    front.set_input_mode(0x0B);
    for (int expected : {80, 255, 0, 30, 30})
        EXPECT_EQ(front.read_distance(), expected);
}

TEST_F(link_on_sim, busy_sensor_is_polled_until_ready)
{
    sim_options options;
    options.front_readings = {57};
    options.busy_polls = 3;
    start(options);
    ultrasonic_sensor front(0, &link);
    front.set_input_mode(0x0B);
    EXPECT_EQ(front.read_distance(), 57);
    // Three busy answers and one ready answer after each of the two bus writes.
    EXPECT_EQ(telegrams_with_code(sim->brick().transcript(), 0x0E), 8u);
}

// A run limited by this sensor must stop rather than drive on blind.
TEST_F(link_on_sim, sensor_that_stays_busy_reads_0_in_bounded_time)
{
    sim_options options;
    options.front_readings = {57};
    options.stay_busy = true;
    start(options);
    ultrasonic_sensor front(0, &link);
    front.set_input_mode(0x0B);
    const auto begin = steady::now();
    EXPECT_EQ(front.read_distance(), 0);
    EXPECT_LT(steady::now() - begin, std::chrono::seconds(10));
    EXPECT_EQ(telegrams_with_code(sim->brick().transcript(), 0x10), 0u);
}

// What an earlier connection left in reply_buffer must not pass for a brick.
TEST_F(link_on_sim, silent_brick_at_a_later_connection_reads_0_millivolts)
{
    ASSERT_EQ(brick(&link).battery_millivolts(), 7800);
    sim_options silent;
    silent.silent = true;
    start(silent);
    EXPECT_EQ(brick(&link).battery_millivolts(), 0);
}

// Two threads on one link: every exchange gets its own reply.
TEST_F(link_on_sim, exchanges_of_two_threads_do_not_mix)
{
    sim_options options;
    options.battery_mv = 7777;
    options.front_readings = {42};
    start(options);
    drive_motor motor(0, &link);
    ultrasonic_sensor front(0, &link);
    front.set_input_mode(0x0B);
    int wrong = 0;
    int wrong_on_other_thread = 0;
    std::thread other([&] {
        for (int i = 0; i < 4; ++i)
            wrong_on_other_thread += brick(&link).battery_millivolts() != 7777;
    });
    for (int i = 0; i < 4; ++i) {
        wrong += front.read_distance() != 42;
        wrong += motor.position() != 0;
    }
    other.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrong_on_other_thread, 0);
}

// The window changes ports while a run drives and reads; the devices hold the
// link's lock themselves, so every telegram is built from one port or the
// other (ThreadSanitizer watches the fields).
TEST_F(link_on_sim, port_changes_while_another_thread_drives_and_reads)
{
    drive_motor motor(0, &link);
    ultrasonic_sensor sensor;
    sensor.rebind(0, &link);
    for (int port : {0, 1})
        lowspeed_sensor(port, &link).set_input_mode(0x0B);
    std::atomic<bool> driving{true};
    std::thread run([&] {
        while (driving) {
            motor.run(50);
            sensor.read_distance();
            motor.stop();
        }
    });
    for (int i = 0; i < 20; ++i) {
        motor.set_port(i % 2);
        sensor.rebind(i % 2, &link);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    driving = false;
    run.join();
    for (const auto& t : sim->brick().transcript())
        EXPECT_LE(t[4], 1) << "port byte";
}

} // namespace
