// SPDX-License-Identifier: GPL-3.0-or-later
// The telegram builder: the length prefix counts everything behind it, from
// the shortest telegram to one that fills the transmit area, numbers go out
// low byte first, and a telegram that would not fit is not sent at all.
#include "exchange.h"
#include "link_on_peer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using bytes = scripted_peer::bytes;

telegram with_zeros(int n)
{
    telegram t(telegram_kind::no_reply, command_code::ls_write);
    for (int i = 0; i < n; ++i)
        t.put8(0);
    return t;
}

bytes zeros_telegram(unsigned char length)
{
    bytes b(static_cast<std::size_t>(length) + 2, 0);
    b[0] = length;
    b[2] = 0x80;
    b[3] = 0x0F;
    return b;
}

struct built_case {
    const char* name;
    std::function<telegram()> build;
    bytes expected; // empty: the builder refuses it
};

void PrintTo(const built_case& c, std::ostream* os)
{
    *os << c.name;
}

const built_case built_cases[] = {
    {"kind_and_code_only", [] { return telegram(telegram_kind::reply_wanted, command_code::battery_level); },
     {0x02, 0x00, 0x00, 0x0B}},
    {"numbers_low_byte_first",
     [] {
         telegram t(telegram_kind::no_reply, command_code::play_tone);
         t.put16(-2).put32(0x12345678);
         return t;
     },
     {0x08, 0x00, 0x80, 0x03, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12}},
    {"only_the_low_bytes",
     [] {
         telegram t(telegram_kind::no_reply, command_code::play_tone);
         t.put8(0x1234).put16(0x12345);
         return t;
     },
     {0x05, 0x00, 0x80, 0x03, 0x34, 0x45, 0x23}},
    {"fills_the_transmit_area", [] { return with_zeros(60); }, zeros_telegram(62)},
    {"one_byte_too_many", [] { return with_zeros(61); }, {}},
};

class built_telegrams : public ::testing::TestWithParam<built_case> {};

TEST_P(built_telegrams, have_their_length_in_front)
{
    const auto& c = GetParam();
    const telegram t = c.build();
    EXPECT_EQ(bytes(t.data(), t.data() + t.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(telegram, built_telegrams, ::testing::ValuesIn(built_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(link_on_peer, telegram_that_did_not_fit_is_not_sent)
{
    EXPECT_EQ(send(&link, with_zeros(61)), 0);
    EXPECT_EQ(send(&link, with_zeros(60)), 1);
    EXPECT_EQ(peer.transcript_of(1), (std::vector<bytes>{zeros_telegram(62)}));
}

} // namespace
