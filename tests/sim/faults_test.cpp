// SPDX-License-Identifier: GPL-3.0-or-later
// The faults the simulated brick plays at its engine: silence, cut replies,
// silence after some telegrams, hang-up, a status stuck busy, garbage, noise.
#include "sim_brick.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

using namespace sim_test;

namespace {

// Passes telegrams straight to a brick's handle() and compares the bytes it returns, with no
// server or line in between. Faults are set at construction, and several are then switched by a
// setter on the same brick, which must answer normally again. The constant is that normal answer:
// the length 5, low byte first, then five bytes ending in 78 1E, which is 0x1E78 = 7800 mV, the
// default battery.
const bytes battery_reply = hex("05 00 02 0B 00 78 1E");

// An unanswered telegram adds an empty entry, so entry i belongs to telegram i.
std::vector<bytes> replies_to_batteries(sim_brick& brick, int count)
{
    std::vector<bytes> replies;
    for (int i = 0; i < count; ++i)
        replies.push_back(brick.handle(battery_telegram()));
    return replies;
}

} // namespace

TEST(faults, silent_brick_replies_nothing_but_still_obeys)
{
    sim_brick brick(sim_options{.silent = true});
    EXPECT_TRUE(brick.handle(battery_telegram()).empty());
    brick.handle(output_state_telegram(0, 70));
    EXPECT_EQ(brick.motor_power(0), 70);
    brick.set_silent(false);
    EXPECT_EQ(brick.handle(battery_telegram()), battery_reply);
}

TEST(faults, replies_are_cut_short)
{
    sim_brick brick(sim_options{.cut_replies_to = 3});
    EXPECT_EQ(brick.handle(battery_telegram()), hex("05 00 02"));
    brick.set_cut_replies(0);
    EXPECT_TRUE(brick.handle(battery_telegram()).empty());
    // -1 turns the cut off, since 0 already means that nothing is left of the reply.
    brick.set_cut_replies(-1);
    EXPECT_EQ(brick.handle(battery_telegram()), battery_reply);
}

TEST(faults, silent_after_some_telegrams)
{
    sim_brick brick(sim_options{.silent_after = 2});
    brick.handle(input_mode_telegram(0)); // no-reply telegrams count too
    // One of the two telegrams is already used up, so just the first of these three is answered.
    const std::vector<bytes> replies = replies_to_batteries(brick, 3);
    EXPECT_EQ(replies, (std::vector<bytes>{battery_reply, {}, {}}));
}

TEST(faults, hang_up_after_some_telegrams)
{
    sim_brick brick(sim_options{.hangup_after = 2});
    EXPECT_EQ(brick.handle(battery_telegram()), battery_reply);
    EXPECT_FALSE(brick.hung_up());
    EXPECT_EQ(brick.handle(battery_telegram()), battery_reply);
    EXPECT_TRUE(brick.hung_up());
    EXPECT_TRUE(brick.handle(battery_telegram()).empty());
    // The third telegram came after the hang-up and is not counted.
    EXPECT_EQ(brick.telegram_count(), 2);

    // Reaching the limit is enough, without a further telegram: 0 hangs up a new brick, and a
    // limit of 1 set after one telegram takes effect at once.
    EXPECT_TRUE(sim_brick(sim_options{.hangup_after = 0}).hung_up());
    sim_brick later;
    later.handle(battery_telegram());
    later.set_hangup_after(1);
    EXPECT_TRUE(later.hung_up());
}

TEST(faults, status_that_stays_busy)
{
    sim_brick brick(sim_options{.stay_busy = true});
    brick.handle(input_mode_telegram(0));
    brick.handle(ls_write_telegram(0, {0x02, 0x42}, 1));
    // All 50 polls allowed find the sensor busy; with the fault off, the first one finds it ready.
    EXPECT_EQ(poll_until_ready(brick, 0, 50), 50);
    EXPECT_EQ(brick.handle(ls_read_telegram(0)).at(4), 0x20);
    brick.set_stay_busy(false);
    EXPECT_EQ(poll_until_ready(brick, 0), 0);
}

TEST(faults, garbage_replies_are_random_but_repeatable)
{
    const auto garbage_of = [](std::uint32_t seed) {
        // A new brick for each call starts the random sequence from its seed again.
        sim_brick brick(sim_options{.garbage = true, .seed = seed});
        brick.handle(output_state_telegram(0, 70)); // no reply wanted: no garbage either
        return replies_to_batteries(brick, 40);
    };
    const std::vector<bytes> first = garbage_of(5);
    for (const bytes& reply : first) {
        EXPECT_GE(reply.size(), 1u);
        EXPECT_LE(reply.size(), 30u);
    }
    EXPECT_EQ(garbage_of(5), first);
    EXPECT_NE(garbage_of(6), first);
}

TEST(faults, noise_follows_each_reply)
{
    sim_brick brick(sim_options{.stray_bytes = 5});
    const bytes reply = brick.handle(battery_telegram());
    // Stops the test on a wrong size, because the next check takes seven bytes from the reply.
    ASSERT_EQ(reply.size(), battery_reply.size() + 5);
    EXPECT_EQ(bytes(reply.begin(), reply.begin() + 7), battery_reply);
    EXPECT_TRUE(brick.handle(output_state_telegram(0, 70)).empty());
}

TEST(faults, delay_is_kept_for_the_server)
{
    sim_brick brick(sim_options{.reply_delay_ms = 250});
    EXPECT_EQ(brick.reply_delay_ms(), 250);
    brick.set_reply_delay(0);
    EXPECT_EQ(brick.options().reply_delay_ms, 0);
}
