// SPDX-License-Identifier: GPL-3.0-or-later
// A link that was never opened, on every platform: it sends nothing, and a
// read leaves "error" without touching the rest of reply_buffer.
#include "serial_link.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(serial_link_closed, never_opened_link_sends_nothing_and_reads_error)
{
    constexpr unsigned char untouched = 0xA5;
    serial_link link;
    EXPECT_EQ(link.handle, 0);
    const unsigned char telegram[] = {0x02, 0x00, 0x00, 0x0B};
    EXPECT_EQ(link.write(telegram, 4), 0);

    std::memset(reply_buffer, untouched, reply_buffer_size);
    EXPECT_EQ(link.read(8), reply_buffer);
    EXPECT_STREQ(reinterpret_cast<char*>(reply_buffer), "error");
    EXPECT_EQ(reply_buffer[6], untouched);
    EXPECT_EQ(link.close(), 0);
}

} // namespace
