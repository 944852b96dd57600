// SPDX-License-Identifier: GPL-3.0-or-later
// Whole exchanges with the simulated brick: readings, busy sensors, a brick
// that falls silent, and two threads sharing the link.
#include "brick.h"
#include "drive_motor.h"
#include "link_worker.h"
#include "link_on_sim.h"
#include "stop_behind_count.h"
#include "ultrasonic_sensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>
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

// The sensor turns busy between the status that said ready and the read: the
// read's whole reply then says it read no byte, and no distance is made of it.
TEST_F(link_on_sim, read_that_got_no_byte_gives_no_distance)
{
    sim_options options;
    options.front_readings = {57};
    start(options);
    sim_brick& brick = sim->brick();
    brick.on_telegram([&brick](const sim_brick::bytes& telegram) {
        // The status query after the distance fetch has just been answered ready.
        if (telegram.size() == 5 && telegram[3] == 0x0E && brick.transcript().size() >= 4)
            brick.set_stay_busy(true);
    });
    ultrasonic_sensor front(0, &link);
    int centimetres = -1;
    EXPECT_FALSE(front.fetch_distance(centimetres));
    EXPECT_EQ(centimetres, -1);
    brick.on_telegram(nullptr);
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

// The stop goes out behind the position query without waiting for its reply:
// the brick takes it while the count is still on its way back.
TEST_F(link_on_sim, stop_behind_a_position_query_does_not_wait_for_the_count)
{
    sim_options options;
    options.reply_delay_ms = 300;
    start(options);
    std::mutex mutex;
    std::vector<std::pair<steady::time_point, steady::time_point>> received_and_replied;
    sim->brick().on_exchange([&](const sim_exchange& e) {
        std::lock_guard guard(mutex);
        received_and_replied.emplace_back(e.received, e.replied);
    });
    drive_motor motor(0, &link);
    motor.run(70);
    ASSERT_EQ(transcript_of(1).size(), 1u); // running before the count is set
    sim->brick().set_block_tacho_count(0, 1234);

    EXPECT_GE(position_then_stop(motor), 1234);
    const auto transcript = transcript_of(3);
    ASSERT_EQ(transcript.size(), 3u);
    EXPECT_EQ(transcript[1][3], 0x06);
    EXPECT_EQ(transcript[2][3], 0x04);
    EXPECT_EQ(sim->brick().motor_power(0), 0);
    std::lock_guard guard(mutex);
    ASSERT_EQ(received_and_replied.size(), 3u);
    EXPECT_LT(received_and_replied[2].first, received_and_replied[1].second) << "the stop came after the count";
}

// The count's query goes out right behind the low-speed read, without waiting
// for the read's reply: the brick takes it while the distance is still on
// its way back, and each reply still reaches its own telegram.
TEST_F(link_on_sim, count_query_rides_behind_the_read_without_waiting_for_the_distance)
{
    sim_options options;
    options.front_readings = {42};
    start(options);
    ultrasonic_sensor front(0, &link);
    front.set_input_mode(0x0B);
    drive_motor motor(0, &link);
    motor.run(70);
    ASSERT_EQ(transcript_of(2).size(), 2u);
    sim->brick().set_block_tacho_count(0, 1234);
    sim->brick().set_reply_delay(300);
    std::mutex mutex;
    std::vector<std::pair<steady::time_point, steady::time_point>> received_and_replied;
    sim->brick().on_exchange([&](const sim_exchange& e) {
        std::lock_guard guard(mutex);
        received_and_replied.emplace_back(e.received, e.replied);
    });

    int count = 0;
    int distance = 0;
    EXPECT_TRUE(front.fetch_distance(distance, {[&] { motor.ask_output_state_behind(); },
                                                [&](std::optional<int>) { count = motor.take_position(); }}));
    EXPECT_EQ(distance, 42);
    EXPECT_GE(count, 1234);
    const auto transcript = transcript_of(8);
    ASSERT_EQ(transcript.size(), 8u);
    EXPECT_EQ(transcript[6][3], 0x10);
    EXPECT_EQ(transcript[7][3], 0x06);
    std::lock_guard guard(mutex);
    ASSERT_EQ(received_and_replied.size(), 6u);
    EXPECT_LT(received_and_replied[5].first, received_and_replied[4].second) << "the query waited for the distance";
}

// Two threads asking for exchanges on one link, served by its worker: every
// exchange gets its own reply, also with the count riding on a reading.
TEST_F(link_on_sim, exchanges_of_two_threads_do_not_mix)
{
    sim_options options;
    options.battery_mv = 7777;
    options.front_readings = {42};
    start(options);
    drive_motor motor(0, &link);
    ultrasonic_sensor front(0, &link);
    front.set_input_mode(0x0B);
    link_worker worker(link);
    const auto served = [&worker](const std::function<void()>& work) {
        ASSERT_TRUE(worker.serve_and_wait({}, [&work](serial_link&) { work(); }, std::chrono::seconds(10)));
    };
    int wrong = 0;
    int wrong_on_other_thread = 0;
    std::thread other([&] {
        for (int i = 0; i < 4; ++i)
            served([&] { wrong_on_other_thread += brick(&link).battery_millivolts() != 7777; });
    });
    for (int i = 0; i < 4; ++i) {
        served([&] { wrong += front.read_distance() != 42; });
        served([&] { wrong += motor.position() != 0; });
        // The count riding on a reading, its two replies read in one request.
        served([&] {
            int count = -1;
            int distance = 0;
            front.fetch_distance(distance, {[&] { motor.ask_output_state_behind(); },
                                            [&](std::optional<int>) { count = motor.take_position(); }});
            wrong += distance != 42 || count != 0;
        });
    }
    other.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrong_on_other_thread, 0);
}

// The window changes ports while a run drives and reads; both go through the
// link's worker, so every telegram is built from one port or the other
// (ThreadSanitizer watches the fields).
TEST_F(link_on_sim, port_changes_while_another_thread_drives_and_reads)
{
    drive_motor motor(0, &link);
    ultrasonic_sensor sensor;
    sensor.rebind(0, &link);
    for (int port : {0, 1})
        lowspeed_sensor(port, &link).set_input_mode(0x0B);
    link_worker worker(link);
    std::atomic<bool> driving{true};
    std::thread run([&] {
        while (driving)
            worker.serve_and_wait({}, [&](serial_link&) {
                motor.run(50);
                sensor.read_distance();
                motor.stop();
            }, std::chrono::seconds(10));
    });
    for (int i = 0; i < 20; ++i) {
        worker.post({}, [&, i](serial_link&) {
            motor.set_port(i % 2);
            sensor.rebind(i % 2, &link);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    driving = false;
    run.join();
    ASSERT_TRUE(worker.end(nullptr, std::chrono::seconds(10)));
    for (const auto& t : sim->brick().transcript())
        EXPECT_LE(t[4], 1) << "port byte";
}

} // namespace
