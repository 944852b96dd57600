// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link over a pseudo-terminal: states, reply_buffer contents,
// timeouts, line settings and exclusive use of a port.
#include "link_on_peer.h"
#include "partial_read_cases.h"
#include "seconds_since.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <termios.h>
#include <thread>

namespace {

using bytes = scripted_peer::bytes;
using steady = std::chrono::steady_clock;

// Neither zero nor a letter of "error", so a byte that still holds it is told apart from the text
// and the closing zero that a read leaves.
constexpr unsigned char untouched = 0xA5;

// Called before the read under test: reply_buffer is shared by every link and may still hold an
// earlier test's bytes.
void fill_reply_buffer()
{
    std::memset(reply_buffer, untouched, reply_buffer_size);
}

// A failed open leaves invalid_handle, not the 0 that a link holds before its first open. Both
// count as closed: write and close return 0.
TEST(serial_link_closed, open_of_missing_port_fails_and_leaves_link_closed)
{
    serial_link link;
    EXPECT_EQ(link.open("/dev/verimo-no-such-port"), 0);
    EXPECT_EQ(link.handle, serial_port::invalid_handle);
    const unsigned char telegram[] = {0x02, 0x00, 0x00, 0x0B};
    EXPECT_EQ(link.write(telegram, 4), 0);
    EXPECT_EQ(link.close(), 0);
}

TEST_F(link_on_peer, write_after_close_sends_nothing_and_second_close_returns_0)
{
    EXPECT_EQ(link.close(), 1);
    EXPECT_EQ(link.handle, serial_port::invalid_handle);
    EXPECT_EQ(link.close(), 0);

    const unsigned char telegram[] = {0x02, 0x00, 0x00, 0x0B};
    EXPECT_EQ(link.write(telegram, 4), 0);
    // Gives stray bytes time to cross to the peer; without the wait an empty transcript would
    // prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(peer.transcript().empty());

    fill_reply_buffer();
    link.read(6);
    EXPECT_STREQ(reinterpret_cast<char*>(reply_buffer), "error");
}

// Control characters and 0xFF must cross the line unchanged both ways.
TEST_F(link_on_peer, bytes_cross_the_line_unchanged)
{
    // A complete telegram as well as a set of awkward bytes: the prefix 0x07 0x00 announces seven
    // bytes, and seven follow. Among them are carriage return, line feed, XON and XOFF (0x11,
    // 0x13), the interrupt character 0x03 and the erase character 0x7F, which a terminal in its
    // usual mode would translate or swallow.
    const bytes telegram = {0x07, 0x00, 0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0xFF};
    EXPECT_EQ(link.write(telegram.data(), static_cast<int>(telegram.size())), 1);
    // byte_count serves both directions: after a write it holds the bytes sent, after a read the
    // bytes received.
    EXPECT_EQ(link.byte_count, telegram.size());
    peer.send(telegram);
    link.read(9);
    EXPECT_EQ(bytes(reply_buffer, reply_buffer + 9), telegram);
    EXPECT_EQ(peer.transcript_of(1), std::vector<bytes>{telegram});
}

// Asks the terminal itself for its settings, through the peer's descriptor, after SetUp has opened
// the link with 8 data bits at 19200 baud.
TEST_F(link_on_peer, line_is_raw_19200_8n1_without_flow_control)
{
    termios tio{};
    ASSERT_EQ(tcgetattr(peer.terminal_fd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B19200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

class partial_read : public link_on_peer, public ::testing::WithParamInterface<partial_read_case> {
protected:
    // A short timeout keeps the rows that ask for more than is sent quick: a read of 8 bytes can
    // last at most 50 x 8 + 50 = 450 ms.
    void SetUp() override { open_link(50); }
};

// The bytes received, a zero after them, and every later byte as it was.
TEST_P(partial_read, copies_received_bytes_and_one_zero)
{
    const auto c = GetParam();
    fill_reply_buffer();
    bytes sent;
    for (int i = 0; i < c.sent; ++i)
        sent.push_back(static_cast<unsigned char>(0x10 + i));
    // Sent before the read starts and without a telegram, so the result depends only on how many
    // bytes come and how many are asked for.
    peer.send(sent);

    EXPECT_EQ(link.read(c.asked), reply_buffer);
    EXPECT_EQ(link.byte_count, static_cast<std::uint32_t>(c.sent));
    EXPECT_EQ(bytes(reply_buffer, reply_buffer + c.sent), sent);
    EXPECT_EQ(reply_buffer[c.sent], 0);
    for (int i = c.sent + 1; i < reply_buffer_size; ++i)
        EXPECT_EQ(reply_buffer[i], untouched) << "offset " << i;
}

INSTANTIATE_TEST_SUITE_P(link, partial_read, ::testing::ValuesIn(partial_read_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(link_on_peer, failed_read_call_leaves_error_and_a_zero)
{
    // With the far end gone the read fails rather than timing out, and still returns reply_buffer.
    // The six bytes compared below are the text and its closing zero.
    peer.hang_up();
    fill_reply_buffer();
    EXPECT_EQ(link.read(8), reply_buffer);
    EXPECT_EQ(std::memcmp(reply_buffer, "error\0", 6), 0);
    EXPECT_EQ(reply_buffer[6], untouched);
}

TEST_F(link_on_peer, read_that_receives_nothing_lasts_the_whole_total_timeout)
{
    const auto start = steady::now();
    link.read(27);
    EXPECT_GE(seconds_since(start), 5.0); // 200 ms x 27 + 200 ms
    EXPECT_EQ(link.byte_count, 0u);
}

TEST_F(link_on_peer, short_reply_ends_on_the_gap_after_its_last_byte)
{
    // Taken before the send, so the measured time includes the whole 200 ms gap after the seventh
    // byte.
    const auto start = steady::now();
    peer.send({1, 2, 3, 4, 5, 6, 7});
    link.read(8);
    const double took = seconds_since(start);
    EXPECT_EQ(link.byte_count, 7u);
    EXPECT_GE(took, 0.2);
    EXPECT_LT(took, 1.5); // well before the 1.8 s total
}

struct gap_case {
    const char* name;
    int byte_gap_ms;
    // Bytes received before a gap outlasts the 400 ms timeout: at 250 ms apart none does, so all 4
    // arrive; at 1000 ms the first gap already does, so 1.
    std::uint32_t expected;
};

void PrintTo(const gap_case& c, std::ostream* os)
{
    *os << c.name;
}

class gap_timer : public link_on_peer, public ::testing::WithParamInterface<gap_case> {
protected:
    void SetUp() override { open_link(400); } // total 2 s for 4 bytes
};

// The gap timer restarts with every byte: four bytes 250 ms apart all arrive,
// although the last comes 750 ms after the first.
TEST_P(gap_timer, restarts_with_each_byte)
{
    const auto c = GetParam();
    // Queued before the write, because the peer sends an answer in return for a telegram. The 0 is
    // the delay before the first byte. A timer running from the first byte alone would stop at 400
    // ms, with two of the four bytes.
    peer.queue({{1, 2, 3, 4}, 0, c.byte_gap_ms});
    const unsigned char telegram[] = {0x02, 0x00, 0x00, 0x0B};
    link.write(telegram, 4);
    link.read(4);
    EXPECT_EQ(link.byte_count, c.expected);
}

INSTANTIATE_TEST_SUITE_P(link, gap_timer,
                         ::testing::Values(gap_case{"bytes_250ms_apart", 250, 4}, gap_case{"bytes_1s_apart", 1000, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(link_on_peer, second_open_of_the_same_port_fails)
{
    serial_link other;
    EXPECT_EQ(other.open(peer.path().c_str()), 0);
    EXPECT_EQ(other.handle, serial_port::invalid_handle);

    // Closing gives the port up, so the refusal above came from the first link's hold on it and
    // not from the path.
    link.close();
    EXPECT_EQ(other.open(peer.path().c_str()), 1);
    other.close();
}

} // namespace
