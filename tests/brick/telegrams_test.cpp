// SPDX-License-Identifier: GPL-3.0-or-later
// The telegrams each device operation sends, byte for byte, as the simulated
// brick receives them.
#include "link_on_sim.h"
#include "telegram_cases.h"

#include <gtest/gtest.h>

namespace {

class telegram_bytes : public link_on_sim, public ::testing::WithParamInterface<telegram_case> {};

TEST_P(telegram_bytes, are_sent_exactly)
{
    const auto& c = GetParam();
    c.act(&link);
    EXPECT_EQ(transcript_of(c.expected.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(devices, telegram_bytes, ::testing::ValuesIn(device_telegram_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
