// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link on COM5 under Wine: states, reply_buffer contents, the
// timeouts, the line settings a port gets, and use of a port by one link.
#include "link_on_com5.h"
#include "partial_read_cases.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using bytes = std::vector<unsigned char>;
using steady = std::chrono::steady_clock;

constexpr unsigned char untouched = 0xA5;

void fill_reply_buffer()
{
    std::memset(reply_buffer, untouched, reply_buffer_size);
}

bytes reply_buffer_bytes(int count)
{
    return bytes(reply_buffer, reply_buffer + count);
}

HANDLE handle_of(const serial_link& link)
{
    return reinterpret_cast<HANDLE>(link.handle);
}

TEST(serial_link_closed, open_of_missing_port_fails_and_leaves_link_closed)
{
    serial_link link;
    EXPECT_EQ(link.open("\\\\.\\COM9"), 0);
    EXPECT_EQ(link.handle, serial_port::invalid_handle);
    EXPECT_EQ(link.write(battery_query().data(), 4), 0);
    EXPECT_EQ(link.close(), 0);
}

TEST_F(link_on_com5, write_after_close_sends_nothing_and_second_close_returns_0)
{
    start();
    EXPECT_EQ(link.close(), 1);
    EXPECT_EQ(link.handle, serial_port::invalid_handle);
    EXPECT_EQ(link.close(), 0);

    EXPECT_EQ(link.write(battery_query().data(), 4), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(sim->transcript().empty());

    fill_reply_buffer();
    link.read(6);
    EXPECT_STREQ(reinterpret_cast<char*>(reply_buffer), "error");
}

// The port is opened with 19200 8N1, no flow control, and the link's
// timeouts: a read interval, multiplier and constant of 200 ms, no write timeout.
TEST_F(link_on_com5, open_sets_line_and_timeouts)
{
    start();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(handle_of(link), &dcb));
    EXPECT_EQ(dcb.BaudRate, 19200u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_TRUE(dcb.fBinary);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    EXPECT_FALSE(dcb.fOutxDsrFlow);
    EXPECT_FALSE(dcb.fOutX);
    EXPECT_FALSE(dcb.fInX);
    EXPECT_NE(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
    EXPECT_NE(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_HANDSHAKE));

    COMMTIMEOUTS t{};
    ASSERT_TRUE(GetCommTimeouts(handle_of(link), &t));
    EXPECT_EQ(t.ReadIntervalTimeout, 200u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 200u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 200u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
}

// Control characters and 0xFF cross the line unchanged both ways: no
// XON/XOFF taken out, no line ends translated.
struct raw_bytes_case {
    const char* name;
    const char* battery_mv;
    unsigned char low;
    unsigned char high;
};

void PrintTo(const raw_bytes_case& c, std::ostream* os)
{
    *os << c.name;
}

class raw_bytes : public link_on_com5, public ::testing::WithParamInterface<raw_bytes_case> {};

TEST_P(raw_bytes, cross_the_line_unchanged)
{
    const auto& c = GetParam();
    start({"--battery", c.battery_mv});
    const bytes tone = {0x09, 0x00, 0x80, 0x03, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x7F, 0xFF};
    EXPECT_EQ(link.write(tone.data(), static_cast<int>(tone.size())), 1);
    EXPECT_EQ(link.byte_count, tone.size());
    EXPECT_EQ(link.write(battery_query().data(), 4), 1);
    link.read(7);
    EXPECT_EQ(reply_buffer_bytes(7), (bytes{0x05, 0x00, 0x02, 0x0B, 0x00, c.low, c.high}));
    EXPECT_EQ(sim->transcript_of(2), (std::vector<sim_on_com5::bytes>{{tone.begin(), tone.end()}, {0x02, 0x00, 0x00, 0x0B}}));
}

INSTANTIATE_TEST_SUITE_P(link, raw_bytes,
                         ::testing::Values(raw_bytes_case{"xon_xoff", "4881", 0x11, 0x13},
                                           raw_bytes_case{"line_feed_carriage_return", "3338", 0x0A, 0x0D},
                                           raw_bytes_case{"all_bits_set", "32767", 0xFF, 0x7F}),
                         [](const auto& info) { return std::string(info.param.name); });

// The brick sends `sent` bytes in answer to a battery query: its 7-byte reply
// cut short, or followed by noise.
std::vector<std::string> options_sending(int sent)
{
    constexpr int reply_size = 7;
    if (sent == 0)
        return {"--silent"};
    if (sent < reply_size)
        return {"--cut", std::to_string(sent)};
    return {"--noise", std::to_string(sent - reply_size)};
}

class partial_read : public link_on_com5, public ::testing::WithParamInterface<partial_read_case> {};

// The bytes received, a zero after them, and every later byte as it was.
TEST_P(partial_read, copies_received_bytes_and_one_zero)
{
    const auto c = GetParam();
    start(options_sending(c.sent), 50);
    fill_reply_buffer();
    link.write(battery_query().data(), 4);

    EXPECT_EQ(link.read(c.asked), reply_buffer);
    EXPECT_EQ(link.byte_count, static_cast<std::uint32_t>(c.sent));
    const int reply_bytes = std::min(c.sent, 7);
    EXPECT_EQ(reply_buffer_bytes(reply_bytes), bytes(battery_reply_7800().begin(), battery_reply_7800().begin() + reply_bytes));
    EXPECT_EQ(reply_buffer[c.sent], 0);
    for (int i = c.sent + 1; i < reply_buffer_size; ++i)
        EXPECT_EQ(reply_buffer[i], untouched) << "offset " << i;
}

INSTANTIATE_TEST_SUITE_P(link, partial_read, ::testing::ValuesIn(partial_read_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(link_on_com5, failed_read_call_leaves_error_and_a_zero)
{
    start({"--hangup-after", "1"});
    link.write(battery_query().data(), 4);
    link.read(7);
    ASSERT_TRUE(wait_for_hang_up(link.handle));
    fill_reply_buffer();
    EXPECT_EQ(link.read(8), reply_buffer);
    EXPECT_EQ(std::memcmp(reply_buffer, "error\0", 6), 0);
    EXPECT_EQ(reply_buffer[6], untouched);
}

// The two timeout rows with the default timeouts. The durations are printed:
// they show how the timing holds on this system.
TEST_F(link_on_com5, read_that_receives_nothing_lasts_the_whole_total_timeout)
{
    start({"--silent"});
    link.write(battery_query().data(), 4);
    const auto begin = steady::now();
    link.read(27);
    const double took = seconds_since(begin);
    std::printf("  silent 27-byte read lasted %.3f s (200 ms x 27 + 200 ms = 5.6 s)\n", took);
    EXPECT_GE(took, 5.0);
    EXPECT_LT(took, 30.0);
    EXPECT_EQ(link.byte_count, 0u);
}

TEST_F(link_on_com5, short_reply_ends_on_the_gap_after_its_last_byte)
{
    start();
    link.write(battery_query().data(), 4);
    const auto begin = steady::now();
    link.read(8);
    const double took = seconds_since(begin);
    std::printf("  7-of-8-byte read lasted %.3f s (the reply, then the 200 ms gap; total bound 1.8 s)\n", took);
    EXPECT_EQ(link.byte_count, 7u);
    EXPECT_GE(took, 0.2);
    EXPECT_LT(took, 1.5);
}

// The gap timer restarts with each byte: two replies a second apart make one
// read when the gap is longer than the pause between them.
struct gap_case {
    const char* name;
    int timeout_ms;
    std::uint32_t expected;
};

void PrintTo(const gap_case& c, std::ostream* os)
{
    *os << c.name;
}

class gap_timer : public link_on_com5, public ::testing::WithParamInterface<gap_case> {};

TEST_P(gap_timer, restarts_with_each_byte)
{
    const auto c = GetParam();
    start({"--delay", "1200"}, c.timeout_ms);
    link.write(battery_query().data(), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    link.write(battery_query().data(), 4);
    link.read(14);
    EXPECT_EQ(link.byte_count, c.expected);
}

INSTANTIATE_TEST_SUITE_P(link, gap_timer,
                         ::testing::Values(gap_case{"gap_longer_than_the_pause", 1600, 14},
                                           gap_case{"gap_shorter_than_the_pause", 500, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(link_on_com5, second_open_of_the_same_port_fails)
{
    if (running_under_wine())
        GTEST_SKIP() << "Wine opens a serial device more than once; Windows refuses a second open of a COM port";
    start();
    serial_link other;
    EXPECT_EQ(other.open(sim_on_com5::port_name), 0);
    EXPECT_EQ(other.handle, serial_port::invalid_handle);

    link.close();
    EXPECT_EQ(other.open(sim_on_com5::port_name), 1);
    other.close();
}

} // namespace
