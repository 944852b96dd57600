// SPDX-License-Identifier: GPL-3.0-or-later
// The reply an exchange returns: the bytes of its own read and no others,
// whether they came whole, and whether they hold what a decoder wants. What
// earlier replies left in reply_buffer never shows through it.
#include "exchange.h"
#include "link_on_peer.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using bytes = scripted_peer::bytes;

// wake_line leaves this battery reply in reply_buffer: 0x1E at offset 6.
constexpr unsigned char older_byte_6 = 0x1E;
constexpr int battery_reply_size = 7;
const bytes battery = battery_reply(0x40, 0x1F);

struct reply_case {
    const char* name;
    scripted_peer::answer answer;
    std::uint32_t count;
    bool whole;
    bool holds_battery;
};

void PrintTo(const reply_case& c, std::ostream* os)
{
    *os << c.name;
}

scripted_peer::answer cut_then_hang_up(bytes reply)
{
    scripted_peer::answer a{std::move(reply)};
    a.then_hang_up = true;
    return a;
}

const reply_case reply_cases[] = {
    {"whole_battery_reply", {battery}, 7, true, true},
    {"missing", {{}}, 0, false, false},
    {"cut_short", {bytes(battery.begin(), battery.begin() + 4)}, 4, false, false},
    {"hung_up_halfway", cut_then_hang_up(bytes(battery.begin(), battery.begin() + 4)), 0, false, false},
    {"answers_another_command", {status_reply(0x00)}, 6, true, false},
    {"not_marked_as_a_reply", {reply_of(7, 0x0B, {{2, 0x01}})}, 7, true, false},
    {"whole_but_shorter_than_its_fields", {reply_of(6, 0x0B)}, 6, true, false},
};

class reply_values : public link_on_peer, public ::testing::WithParamInterface<reply_case> {
protected:
    void SetUp() override
    {
        open_link();
        wake_line();
    }
};

TEST_P(reply_values, carry_only_their_own_bytes)
{
    const auto& c = GetParam();
    peer.queue(c.answer);
    const reply r = request(&link, battery_telegram.data(), static_cast<int>(battery_telegram.size()), 8);

    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.whole, c.whole);
    EXPECT_EQ(r.holds(battery_reply_size, command_code::battery_level), c.holds_battery);
    const bytes& sent = c.answer.reply;
    EXPECT_EQ(bytes(r.bytes.begin(), r.bytes.begin() + c.count), bytes(sent.begin(), sent.begin() + c.count));
    for (std::size_t i = c.count; i < r.bytes.size(); ++i)
        ASSERT_EQ(r.bytes[i], 0) << "offset " << i;
    EXPECT_EQ(r.at(6), c.count > 6 ? sent[6] : 0);

    // reply_buffer and the link's account of the read keep their own rules:
    // past a short read it still holds what the older reply left.
    EXPECT_EQ(link.byte_count, c.count);
    if (c.count < 6) {
        EXPECT_EQ(reply_buffer[6], older_byte_6);
    }
}

INSTANTIATE_TEST_SUITE_P(link, reply_values, ::testing::ValuesIn(reply_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
