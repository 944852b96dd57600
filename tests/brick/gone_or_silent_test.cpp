// SPDX-License-Identifier: GPL-3.0-or-later
// A brick that goes away or falls silent: the idle watch notices a hang-up
// without touching the line, a lost link fails every call at once until it
// is opened again, and a request that met a silent brick stops waiting for it.
#include "brick.h"
#include "exchange.h"
#include "link_on_peer.h"
#include "seconds_since.h"
#include "temp_config_home.h"
#include "ultrasonic_sensor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

using bytes = scripted_peer::bytes;
using steady = std::chrono::steady_clock;

const double start_timeout_s = std::chrono::duration<double>(serial_link::reply_start_timeout).count();
const double waking_timeout_s = std::chrono::duration<double>(serial_link::waking_reply_start_timeout).count();

// A battery query by hand: whether its reply came whole.
bool exchange_whole(serial_link& link)
{
    return request(&link, battery_telegram.data(), static_cast<int>(battery_telegram.size()), 8).whole;
}

bool is_error_text()
{
    return std::memcmp(reply_buffer, "error\0", 6) == 0;
}

TEST_F(link_on_peer, watch_notices_a_hang_up_while_idle_without_touching_the_line)
{
    peer.send({0x11, 0x22});
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(link.watch());
    EXPECT_FALSE(link.lost());
    // Nothing was sent, and the waiting input is still there.
    EXPECT_TRUE(peer.transcript().empty());
    link.read(2);
    EXPECT_EQ(bytes(reply_buffer, reply_buffer + 2), (bytes{0x11, 0x22}));

    peer.hang_up();
    EXPECT_FALSE(link.watch());
    EXPECT_TRUE(link.lost());
    EXPECT_EQ(link.close(), 1);
    EXPECT_TRUE(link.lost());
    EXPECT_EQ(link.close(), 0);
}

// Found by an exchange this time; then every call fails without a timeout
// running out, and the devices decode nothing.
TEST_F(link_on_peer, lost_link_fails_every_later_call_at_once)
{
    scripted_peer::answer cut{bytes{0x05, 0x00, 0x02}};
    cut.then_hang_up = true;
    peer.queue(cut);
    EXPECT_EQ(brick(&link).battery_millivolts(), 0);
    ASSERT_TRUE(link.lost());

    const auto start = steady::now();
    EXPECT_EQ(link.write(battery_telegram.data(), 4), 0);
    const reply after_loss = link.read_reply(8);
    EXPECT_TRUE(is_error_text());
    EXPECT_FALSE(after_loss.whole);
    link.read(8);
    EXPECT_TRUE(is_error_text());
    EXPECT_EQ(ultrasonic_sensor(0, &link).read_distance(), 0);
    EXPECT_FALSE(link.watch());
    EXPECT_LT(seconds_since(start), start_timeout_s);
}

// Unplugged and plugged in again: the same COM name now leads to a new device.
TEST_F(temp_config_home, device_that_comes_back_under_its_name_opens_again)
{
    const auto com12 = ports_ / "com12";
    serial_link link;
    {
        scripted_peer first;
        std::filesystem::create_symlink(first.path(), com12);
        ASSERT_EQ(link.open("\\\\.\\COM12"), 1);
        first.hang_up();
        EXPECT_FALSE(link.watch());
        EXPECT_EQ(link.close(), 1);
    }
    // Not back yet: the open fails and the link stays lost.
    EXPECT_EQ(link.open("\\\\.\\COM12"), 0);
    EXPECT_TRUE(link.lost());

    scripted_peer second;
    std::filesystem::remove(com12);
    std::filesystem::create_symlink(second.path(), com12);
    ASSERT_EQ(link.open("\\\\.\\COM12"), 1);
    EXPECT_FALSE(link.lost());
    EXPECT_TRUE(link.watch());
    second.queue(battery_reply(0x30, 0x1E));
    EXPECT_EQ(brick(&link).battery_millivolts(), 7728);
    link.close();
}

struct silence_case {
    const char* name;
    bool in_scope;
    bytes first_reply; // empty: none
    bool second_in_another_request;
    bool second_whole;
};

void PrintTo(const silence_case& c, std::ostream* os)
{
    *os << c.name;
}

class silence : public link_on_peer, public ::testing::WithParamInterface<silence_case> {};

// The second reply is on its way (100 ms late) in every row; only a request
// that heard the silence under its policy does not wait for it. Its
// telegram still goes out, and after the scope the link waits again.
TEST_P(silence, is_given_up_on_only_by_the_request_that_heard_it)
{
    const auto& c = GetParam();
    exchange_policy policy = exchange_policy::silent_ends_it();
    std::optional<serial_link::following> scope;
    if (c.in_scope)
        scope.emplace(link, policy);

    peer.queue(c.first_reply);
    EXPECT_FALSE(exchange_whole(link));
    peer.queue({battery_reply(0x40, 0x1F), 100});
    bool second = false;
    if (c.second_in_another_request) {
        exchange_policy other = exchange_policy::silent_ends_it();
        const serial_link::following served(link, other);
        second = exchange_whole(link);
    } else
        second = exchange_whole(link);
    EXPECT_EQ(second, c.second_whole);
    EXPECT_EQ(peer.transcript_of(2).size(), 2u);

    scope.reset();
    ASSERT_TRUE(peer.wait_for_answers(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.queue(battery_reply(0x50, 0x1F));
    EXPECT_TRUE(exchange_whole(link));
    EXPECT_EQ(reply_buffer[5], 0x50);
}

INSTANTIATE_TEST_SUITE_P(link, silence,
                         ::testing::Values(silence_case{"without_a_scope", false, {}, false, true},
                                           silence_case{"in_a_scope", true, {}, false, false},
                                           silence_case{"in_a_scope_another_request", true, {}, true, true},
                                           silence_case{"in_a_scope_a_cut_reply_counts_as_silence", true,
                                                        {0x05, 0x00, 0x02}, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A silence heard by one device operation holds for the rest of the request:
// its policy, not the operation, keeps it.
TEST_F(link_on_peer, silence_heard_in_one_operation_holds_for_the_rest_of_the_request)
{
    exchange_policy policy = exchange_policy::silent_ends_it();
    const serial_link::following served(link, policy);
    peer.queue(bytes{});
    EXPECT_FALSE(exchange_whole(link));
    EXPECT_TRUE(policy.silent);
    peer.queue(battery_reply(0x40, 0x1F));
    EXPECT_FALSE(exchange_whole(link));
}

// What a window handler meets at a brick that answers nothing: one missing
// reply is waited for (the first after opening, so a waking line's), every
// later telegram still goes out.
TEST_F(link_on_peer, silent_brick_in_a_scope_costs_one_missing_reply)
{
    exchange_policy policy = exchange_policy::silent_ends_it();
    const serial_link::following scope(link, policy);
    ultrasonic_sensor front(0, &link);
    const auto start = steady::now();
    EXPECT_EQ(brick(&link).battery_millivolts(), 0);
    EXPECT_EQ(front.initialise(), 1);
    EXPECT_LT(seconds_since(start), waking_timeout_s + start_timeout_s - 0.1);
    // The battery query, the input mode, three readings of a command and one
    // status query each, the switch-off.
    EXPECT_EQ(peer.transcript_of(9).size(), 9u);
}

} // namespace
