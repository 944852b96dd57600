// SPDX-License-Identifier: GPL-3.0-or-later
// What a viewer gets from a served brick: snapshots that follow the world,
// every exchange in order, and a server that never waits for the viewer.
#include "served_brick.h"
#include "sim_watch.h"
#include "snapshot_slot.h"

using namespace sim_test;
using std::chrono::milliseconds;

namespace {

// Telegrams go in through a client and come back out through the watch. The server passes them on
// in its own time, so these tests poll with a bound instead of expecting a result at once.
class watched_brick : public served_brick {
protected:
    watched_brick() : served_brick(sim_options{.front_readings = {50, 35}}) {}

    // The first snapshot taken after now; fails the test when none comes.
    const sim_snapshot& fresh_snapshot()
    {
        // A snapshot already waiting may predate the change under test, so any taken before this
        // moment is skipped. The loop gives up after 400 rounds of 5 ms, about 2 s.
        const auto asked = std::chrono::steady_clock::now();
        for (int i = 0; i < 400; ++i) {
            if (watch->take_snapshot() && watch->snapshot().taken >= asked)
                return watch->snapshot();
            std::this_thread::sleep_for(milliseconds(5));
        }
        // This failure does not end the test: the caller still gets the last snapshot held, and
        // its own checks may then fail as well.
        ADD_FAILURE() << "no snapshot came";
        return watch->snapshot();
    }

    // Initialised after the base class constructor, so the server exists by then. Holding this
    // pointer is what keeps the watch in use.
    std::shared_ptr<sim_watch> watch = server->watch();
};

} // namespace

TEST_F(watched_brick, snapshots_follow_the_world)
{
    auto client = open_com7();
    client->send(output_state_telegram(0, 70));
    std::this_thread::sleep_for(milliseconds(200));
    // The model must stand still before the comparisons below: the snapshot and the brick are read
    // at different moments, and a running motor would make them differ.
    client->send(output_state_telegram(0, 0));
    std::this_thread::sleep_for(milliseconds(50));
    changed([](sim_brick& b) { b.set_back_wall(30); });

    const sim_snapshot& s = fresh_snapshot();
    const double travel = server->brick().travel_cm();
    EXPECT_GT(travel, 2.0);
    EXPECT_DOUBLE_EQ(s.model_at_cm, travel);
    EXPECT_DOUBLE_EQ(s.front_wall_at_cm, 120.0);
    // The back wall was set 30 cm behind the model where it stood, not where it began: after 3.5
    // cm of travel it is at -26.5.
    EXPECT_NEAR(s.back_wall_at_cm, travel - 30, 1e-9);
    EXPECT_EQ(s.front_distance_cm, server->brick().distance_cm(0));
    EXPECT_EQ(s.back_distance_cm, 30);
    EXPECT_EQ(s.motor.power, 0);
    EXPECT_EQ(s.motor.block_tacho_count, server->brick().block_tacho_count());
    // One degree moves the model 0.025 cm, so 3.5 cm of travel is 140 degrees.
    EXPECT_NEAR(s.motor_degrees, travel / 0.025, 1e-6);
    EXPECT_TRUE(s.line_up);
    EXPECT_EQ(s.device, server->slave_path());
    EXPECT_EQ(s.link_path, link);
    // The drive and the stop; moving the wall through changed() is no telegram.
    EXPECT_EQ(s.telegrams, 2u);
}

TEST_F(watched_brick, snapshots_hold_the_readings_given)
{
    auto client = open_com7();
    client->send(input_mode_telegram(0));
    // Setting the input mode hands out no reading, so the first of the two configured values is
    // still unused here.
    EXPECT_EQ(fresh_snapshot().front_reading.cm, -1) << "none given yet";
    EXPECT_EQ(read_distance(*client, 0), 50);
    EXPECT_EQ(fresh_snapshot().front_reading.cm, 50);
    EXPECT_EQ(read_distance(*client, 0), 35);
    const sim_snapshot& s = fresh_snapshot();
    EXPECT_EQ(s.front_reading.cm, 35);
    EXPECT_EQ(s.back_reading.cm, -1);

    // A reading that did not reach the line whole was not given.
    changed([](sim_brick& b) { b.set_cut_replies(6); });
    EXPECT_EQ(read_distance(*client, 0), -1);
    EXPECT_EQ(fresh_snapshot().front_reading.cm, 35);
}

TEST_F(watched_brick, every_exchange_in_order)
{
    auto client = open_com7();
    const std::vector<bytes> telegrams = {battery_telegram(), output_state_telegram(0, 70), get_output_state_telegram(0),
                                          output_state_telegram(0, 0)};
    for (const bytes& t : telegrams) {
        client->send(t);
        // A zero third byte marks a telegram that wants a reply; 27 bytes is room for the longest
        // one here. The others are not waited for.
        client->receive(t[2] == 0x00 ? 27 : 0, milliseconds(100));
    }
    std::vector<bytes> seen;
    std::vector<std::uint64_t> numbers;
    // The exchanges may arrive over several takes, so they are gathered until all four are there
    // or about 1 s has passed.
    for (int i = 0; i < 200 && seen.size() < telegrams.size(); ++i) {
        watch->take_exchanges([&](const sim_exchange& e) {
            seen.emplace_back(e.telegram.begin(), e.telegram.end());
            numbers.push_back(e.number);
            if (e.telegram[3] == 0x0B) {
                // The last two bytes are the millivolts, low byte first: 0x1E78 is 7800.
                EXPECT_EQ(bytes(e.sent.begin(), e.sent.end()), hex("05 00 02 0B 00 78 1E"));
            }
        });
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_EQ(seen, telegrams);
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(watch->take_exchanges([](const sim_exchange&) {}), 0u);
}

TEST_F(watched_brick, a_second_watch_is_the_same_watch_while_one_is_held)
{
    EXPECT_EQ(server->watch(), watch);
    // A weak pointer sees when the watch ends without keeping it alive itself.
    std::weak_ptr<sim_watch> let_go = watch;
    watch.reset();
    // The server lets go of it too within a round of its loop.
    for (int i = 0; i < 200 && !let_go.expired(); ++i)
        std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(let_go.expired()) << "nobody holds the watch, so nothing is handed over";
    auto client = open_com7();
    EXPECT_EQ(exchange(*client, battery_telegram(), 7).size(), 7u) << "and the brick serves on";
    watch = server->watch();
    EXPECT_TRUE(watch);
}

TEST(sim_watch, a_viewer_far_behind_loses_the_newest_exchanges_never_the_server_time)
{
    sim_brick brick;
    sim_watch watch;
    // No server here: the brick records straight into the watch on this thread, so the counts
    // below are exact.
    brick.on_exchange([&](const sim_exchange& e) { watch.record(e); });
    const std::size_t extra = 76;
    for (std::size_t i = 0; i < sim_watch::exchanges_kept + extra; ++i)
        brick.handle(battery_telegram());
    std::uint64_t first = 0, last = 0;
    const std::size_t taken = watch.take_exchanges([&](const sim_exchange& e) {
        // Numbers begin at 1, so 0 can stand for "none seen yet".
        first = first ? first : e.number;
        last = e.number;
    });
    EXPECT_EQ(taken, sim_watch::exchanges_kept);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, sim_watch::exchanges_kept);
    EXPECT_EQ(watch.exchanges_dropped(), extra);

    brick.handle(battery_telegram());
    watch.take_exchanges([&](const sim_exchange& e) { last = e.number; });
    // Dropped exchanges use up numbers too, so the viewer sees a gap of 76 before this one.
    EXPECT_EQ(last, sim_watch::exchanges_kept + extra + 1) << "recording goes on once the viewer looked";
}

TEST(snapshot_slot, the_reader_takes_only_the_newest_and_only_once)
{
    snapshot_slot<int> slot;
    EXPECT_FALSE(slot.take());
    // Three values are published with no take between them, so 3 replaces 1 and 2.
    for (int v : {1, 2, 3}) {
        slot.to_fill() = v;
        slot.publish();
    }
    ASSERT_TRUE(slot.take());
    EXPECT_EQ(slot.taken(), 3);
    EXPECT_FALSE(slot.take());
    EXPECT_EQ(slot.taken(), 3);
}

// A writer and a reader on two threads never see a half-written value
// (ThreadSanitizer judges the handing over).
TEST(snapshot_slot, hands_whole_values_across_threads)
{
    // The writer keeps b at -a, so a mix of two values, such as {5, -4}, shows up as a mismatch.
    struct pair_of {
        long a = 0, b = 0;
    };
    snapshot_slot<pair_of> slot;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (long i = 1; i <= 20000; ++i) {
            slot.to_fill() = {i, -i};
            slot.publish();
        }
        done = true;
    });
    long last = 0;
    while (true) {
        // Must be read before take(). Read after a failed take, it could turn true just after the
        // writer published 20000, and the loop would end without that last value.
        const bool finished = done.load();
        if (slot.take()) {
            EXPECT_EQ(slot.taken().a, -slot.taken().b);
            // The reader may skip values but must not go back to an older one.
            EXPECT_GE(slot.taken().a, last);
            last = slot.taken().a;
        } else if (finished) {
            break;
        }
    }
    writer.join();
    EXPECT_EQ(last, 20000);
}
