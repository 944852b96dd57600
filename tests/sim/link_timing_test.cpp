// SPDX-License-Identifier: GPL-3.0-or-later
// The link's timing worked out on a clock of our own: the wake after quiet,
// the turnaround and its seeded jitter, and the adapter's chunks.
#include "link_timing.h"
#include "wire_time.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using std::chrono::milliseconds;
using clock_type = link_timing::clock;

namespace {

const clock_type::time_point t0{std::chrono::hours(1)};

clock_type::duration since(clock_type::time_point from, clock_type::time_point to) { return to - from; }

} // namespace

TEST(link_timing, a_telegram_after_quiet_waits_the_wake_and_one_soon_after_does_not)
{
    const sim_link l{.sleep_after_ms = 1000, .wake_ms = 800};
    const struct {
        int quiet_ms;
        bool wakes;
    } cases[] = {{0, false}, {999, false}, {1000, true}, {5000, true}};
    for (const auto& c : cases) {
        link_timing timing(1, t0);
        const auto written = t0 + milliseconds(c.quiet_ms);
        const auto due = timing.down(4, written, 0, l);
        ASSERT_EQ(due.size(), 4u);
        EXPECT_EQ(since(written, due.back()), c.wakes ? milliseconds(800) : milliseconds(0)) << c.quiet_ms;
        // Awake now: the next telegram, right behind, goes at once.
        const auto next = timing.down(4, due.back() + milliseconds(10), 0, l);
        EXPECT_EQ(since(due.back() + milliseconds(10), next.back()), milliseconds(0)) << c.quiet_ms;
    }
}

TEST(link_timing, a_reply_counts_as_traffic_so_the_quiet_starts_after_it)
{
    const sim_link l{.turnaround_ms = 30, .sleep_after_ms = 1000, .wake_ms = 800};
    link_timing timing(1, t0);
    const auto reply = timing.up(7, t0 + milliseconds(900), 0, 0, l);
    EXPECT_EQ(reply.last_byte_out, t0 + milliseconds(930));
    EXPECT_FALSE(timing.asleep(t0 + milliseconds(1500), l));
    EXPECT_TRUE(timing.asleep(t0 + milliseconds(1930), l));
    link_timing never(1, t0);
    EXPECT_FALSE(never.asleep(t0 + std::chrono::hours(5), sim_link{}));
}

TEST(link_timing, bytes_go_down_at_the_line_rate_behind_the_wake)
{
    link_timing timing(1, t0);
    const auto due = timing.down(3, t0 + milliseconds(2000), 1200, {.sleep_after_ms = 1000, .wake_ms = 500});
    const auto byte = wire_time::of(1, 1200);
    for (std::size_t i = 0; i < due.size(); ++i)
        EXPECT_EQ(since(t0 + milliseconds(2500), due[i]), (i + 1) * byte) << i;
}

TEST(link_timing, each_reply_waits_its_turnaround_within_the_jitter)
{
    const struct {
        sim_link link;
        int least_ms, most_ms;
    } cases[] = {
        {{.turnaround_ms = 30}, 30, 30},
        {{.turnaround_ms = 30, .jitter_ms = 5}, 25, 35},
        {{.turnaround_ms = 3, .jitter_ms = 10}, 0, 13}, // never below nothing
        {{}, 0, 0},
    };
    for (const auto& c : cases) {
        link_timing timing(7, t0);
        std::set<clock_type::duration> seen;
        for (int i = 0; i < 200; ++i) {
            // Far apart, so no reply waits for the one before.
            const auto made = t0 + i * milliseconds(1000);
            const auto waited = since(made, timing.up(1, made, 0, 0, c.link).last_byte_out);
            EXPECT_GE(waited, milliseconds(c.least_ms)) << c.link.turnaround_ms << " ± " << c.link.jitter_ms;
            EXPECT_LE(waited, milliseconds(c.most_ms)) << c.link.turnaround_ms << " ± " << c.link.jitter_ms;
            seen.insert(waited);
        }
        // The jitter spreads the turnarounds over the whole range.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.most_ms - c.least_ms + 1)) << c.link.jitter_ms;
    }
}

TEST(link_timing, the_jitter_follows_the_seed)
{
    const sim_link l{.turnaround_ms = 30, .jitter_ms = 10};
    const auto turnarounds = [&](std::uint32_t seed) {
        link_timing timing(seed, t0);
        std::vector<clock_type::duration> waits;
        for (int i = 0; i < 20; ++i) {
            const auto made = t0 + i * milliseconds(1000);
            waits.push_back(since(made, timing.up(1, made, 0, 0, l).last_byte_out));
        }
        return waits;
    };
    EXPECT_EQ(turnarounds(3), turnarounds(3));
    EXPECT_NE(turnarounds(3), turnarounds(4));
}

TEST(link_timing, an_adapter_hands_the_reply_over_in_chunks_on_its_timer)
{
    // 1200 baud: a byte every 8.33 ms; 27 bytes take 225 ms.
    const struct {
        int timer_ms, baud;
        std::size_t count;
        std::vector<std::size_t> chunk_sizes;
    } cases[] = {
        {50, 1200, 27, {5, 6, 6, 6, 4}},
        {16, 19200, 27, {9, 18}},   // 14 ms on the wire, across the tick at 1008 ms
        {16, 0, 8, {8}},            // an instant line: the next tick
        {0, 1200, 27, {27}},        // no adapter: all of it as its last byte comes
        {1, 1200, 3, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        link_timing timing(1, t0);
        const auto made = t0 + milliseconds(1003);
        const auto plan = timing.up(c.count, made, c.baud, 0, {.latency_timer_ms = c.timer_ms});
        std::vector<std::size_t> sizes;
        for (const auto& chunk : plan.chunks) {
            sizes.push_back(chunk.count);
            EXPECT_GE(chunk.due, made);
            if (c.timer_ms > 0) {
                EXPECT_EQ(since(t0, chunk.due) % milliseconds(c.timer_ms), clock_type::duration::zero());
            }
        }
        EXPECT_EQ(sizes, c.chunk_sizes) << c.timer_ms << " ms at " << c.baud;
        EXPECT_EQ(plan.last_byte_out, made + wire_time::of(c.count, c.baud));
        // Nothing reaches the PC before it has left the brick, nor waits a whole tick longer.
        EXPECT_GE(plan.chunks.back().due, plan.last_byte_out);
        EXPECT_LT(plan.chunks.back().due, plan.last_byte_out + milliseconds(std::max(c.timer_ms, 1)));
    }
}

TEST(link_timing, replies_queue_behind_each_other)
{
    link_timing timing(1, t0);
    const sim_link l{.turnaround_ms = 30};
    const auto first = timing.up(27, t0, 1200, 0, l);
    const auto second = timing.up(7, t0 + milliseconds(1), 1200, 0, l);
    EXPECT_EQ(first.last_byte_out, t0 + milliseconds(30) + wire_time::of(27, 1200));
    EXPECT_EQ(second.last_byte_out, first.last_byte_out + wire_time::of(7, 1200));
}
