// SPDX-License-Identifier: GPL-3.0-or-later
// Replies the link gave up on, and replies cut short: a reply that comes after
// its read gave up is never taken for a later telegram's, a reply cut short
// never borrows the bytes of the reply behind it, and only a whole reply to a
// later telegram proves that a telegram reached the brick.
#include "drive_motor.h"
#include "link_on_peer.h"
#include "ultrasonic_sensor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace {

using bytes = scripted_peer::bytes;

const bytes status_telegram = {0x03, 0x00, 0x00, 0x0E, 0x00};
const bytes output_state_telegram = {0x03, 0x00, 0x00, 0x06, 0x00};
// Over the reply start bound of an awake line, well within a waking line's.
constexpr int late_ms = 700;

// The reply to a status query the link gave up on comes while the next query
// waits for its own: the next query reads its own reply, not the late one.
TEST_F(link_on_peer, late_reply_to_a_given_up_query_is_not_the_next_ones)
{
    wake_line();
    peer.queue({status_reply(0x20), late_ms});
    peer.queue(status_reply(0x00));
    lowspeed_sensor sensor(0, &link);

    EXPECT_EQ(sensor.ls_status(), 0);
    EXPECT_EQ(sensor.ls_status(), 1);
    EXPECT_EQ(sensor.status, 0x00);
}

// A low-speed read reply that lost its bytes on the line, the output-state
// reply riding behind it right after: the read's announced length is filled
// from the next reply, which must not count as whole.
TEST_F(link_on_peer, reply_cut_short_does_not_borrow_the_reply_riding_behind_it)
{
    wake_line();
    peer.queue(status_reply(0x00));
    peer.queue(status_reply(0x00));
    peer.queue(joined(cut_to(ls_read_reply(99), 5), output_state_reply({{19, 0x10}})));
    peer.queue(bytes{});
    ultrasonic_sensor sensor(0, &link);
    drive_motor motor(0, &link);
    std::optional<int> given = -1;

    int centimetres = 0;
    EXPECT_FALSE(sensor.fetch_distance(
        centimetres, {[&] { motor.ask_output_state_behind(); }, [&](std::optional<int> cm) { given = cm; }}));
    EXPECT_EQ(given, std::nullopt);
}

// A stop written behind a query: the query's reply proves that the query
// reached the brick, not the stop; a reply to a telegram written after the
// stop proves both.
TEST_F(link_on_peer, stop_behind_a_query_is_confirmed_only_by_a_later_reply)
{
    wake_line();
    peer.queue(output_state_reply({}));
    peer.queue(battery_reply(0x30, 0x1E));
    drive_motor motor(0, &link);

    ASSERT_EQ(link.write(output_state_telegram.data(), static_cast<int>(output_state_telegram.size())), 1);
    ASSERT_EQ(motor.stop_on(0), 1);
    const std::uint64_t stop = link.telegrams_written();
    EXPECT_TRUE(link.read_reply(27).whole);
    EXPECT_LT(link.answered_through(), stop);

    EXPECT_TRUE(request(&link, battery_telegram.data(), static_cast<int>(battery_telegram.size()), 8).whole);
    EXPECT_GT(link.answered_through(), stop);
}

// After a given-up reply a whole one proves nothing until the late one is
// out of the way: it may be the late one.
TEST_F(link_on_peer, reply_read_while_a_given_up_one_may_come_proves_nothing)
{
    wake_line();
    const std::uint64_t before = link.answered_through();
    peer.queue(bytes{});
    peer.queue(status_reply(0x00));
    ASSERT_EQ(link.write(status_telegram.data(), static_cast<int>(status_telegram.size())), 1);
    EXPECT_FALSE(link.read_reply(6).whole);
    ASSERT_EQ(link.write(status_telegram.data(), static_cast<int>(status_telegram.size())), 1);
    EXPECT_TRUE(link.read_reply(6).whole);
    EXPECT_EQ(link.answered_through(), before);
}

} // namespace
