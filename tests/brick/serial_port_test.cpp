// SPDX-License-Identifier: GPL-3.0-or-later
// The platform read primitive and the hang-up check on a pseudo-terminal:
// each bound of a read, and a far end that goes away.
#include "scripted_peer.h"
#include "seconds_since.h"
#include "serial_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using bytes = scripted_peer::bytes;
using serial_port::io_status;
using steady = std::chrono::steady_clock;

// Drives serial_port against a scripted pseudo-terminal and judges each call by its status, its
// byte count and, where a bound matters, the time it took. The fixture opens the peer's path and
// sets the line before a test body runs, and its read() helper passes one shared buffer and
// counter to the primitive. A read blocks the test's own thread, so bytes or a hang-up that must
// come during one are sent from a second thread, which is joined before the fixture goes away.
class port_on_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = serial_port::open_device(peer.path());
        ASSERT_NE(handle, serial_port::invalid_handle);
        serial_port::line_settings s;
        s.baud_rate = 19200;
        s.data_bits = 8;
        ASSERT_TRUE(serial_port::apply_line_settings(handle, s));
    }
    void TearDown() override { serial_port::close_device(handle); }

    io_status read(const serial_port::read_limits& limits, std::uint32_t count)
    {
        // Preset to a count that the 64-byte buffer can't give, so an expected 0 shows that
        // read_bytes stored it. The count asked for must not exceed the size of data.
        received = 0xFFFF;
        return serial_port::read_bytes(handle, limits, data, count, &received);
    }

    scripted_peer peer;
    serial_port::handle_type handle = serial_port::invalid_handle;
    unsigned char data[64] = {};
    std::uint32_t received = 0;
};

// What ends a read: count, first-byte bound, gap bound or total bound, each
// with generous margins; never a failure.
struct limits_case {
    const char* name;
    serial_port::read_limits limits;
    // Negative sends nothing at all, 0 sends six bytes back to back.
    int byte_gap_ms; // the peer's pace
    std::uint32_t count;
    std::uint32_t expected;
    double at_least_s;
    double below_s;
};

void PrintTo(const limits_case& c, std::ostream* os)
{
    *os << c.name;
}

class read_limits : public port_on_peer, public ::testing::WithParamInterface<limits_case> {};

TEST_P(read_limits, end_the_read_where_they_say)
{
    const auto& c = GetParam();
    // Taken before the thread starts, so the measured time covers the whole read and the lower
    // bounds hold even if the thread starts late.
    const auto start = steady::now();
    std::thread far_end([this, gap = c.byte_gap_ms] {
        for (unsigned char b = 1; gap >= 0 && b <= 6; ++b) {
            peer.send({b});
            std::this_thread::sleep_for(std::chrono::milliseconds(gap));
        }
    });
    // A failed EXPECT carries on to the join; an ASSERT would return here and destroy a joinable
    // thread, which ends the program.
    EXPECT_EQ(read(c.limits, c.count), io_status::ok);
    const double took = seconds_since(start);
    far_end.join();
    EXPECT_EQ(received, c.expected);
    for (std::uint32_t i = 0; i < received; ++i)
        EXPECT_EQ(data[i], i + 1);
    EXPECT_GE(took, c.at_least_s);
    EXPECT_LT(took, c.below_s);
}

// The limits are first-byte, gap and total bound in milliseconds; a first-byte bound of 0 leaves
// the total to end a silent read. In the slow stream, bytes leave at about 0, 250 and 500 ms; the
// fourth, at 750, misses the total of 700, and no gap reaches 400, so 3 arrive.
INSTANTIATE_TEST_SUITE_P(
    serial_port, read_limits,
    ::testing::Values(limits_case{"count_reached", {300, 300, 3000}, 10, 4, 4, 0.0, 2.5},
                      limits_case{"nothing_within_first_byte_bound", {300, 100, 3000}, -1, 4, 0, 0.3, 2.5},
                      limits_case{"nothing_and_no_first_byte_bound", {0, 100, 600}, -1, 4, 0, 0.6, 2.5},
                      limits_case{"gap_after_the_last_byte", {300, 200, 5000}, 0, 8, 6, 0.2, 4.0},
                      limits_case{"total_ends_a_slow_stream", {300, 400, 700}, 250, 6, 3, 0.7, 2.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(port_on_peer, hang_up_before_a_read_ends_it_lost_at_once)
{
    peer.hang_up();
    const auto start = steady::now();
    // Shorter than the 2 s first-byte bound, the 1.5 s limit below shows that the hang-up ended
    // the read.
    EXPECT_EQ(read({2000, 200, 5000}, 8), io_status::lost);
    EXPECT_EQ(received, 0u);
    EXPECT_LT(seconds_since(start), 1.5);
}

TEST_F(port_on_peer, hang_up_mid_read_ends_it_lost_with_the_count_received)
{
    peer.send({1, 2, 3});
    std::thread far_end([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        peer.hang_up();
    });
    const auto start = steady::now();
    EXPECT_EQ(read({2000, 2000, 8000}, 8), io_status::lost);
    far_end.join();
    // Only an upper limit: the test does not demand that all three bytes are counted before the
    // loss.
    EXPECT_LE(received, 3u);
    EXPECT_LT(seconds_since(start), 1.5);
}

TEST_F(port_on_peer, write_after_a_hang_up_is_lost)
{
    peer.hang_up();
    const unsigned char telegram[] = {0x02, 0x00, 0x00, 0x0B};
    std::uint32_t written = 99;
    EXPECT_EQ(serial_port::write_bytes(handle, telegram, 4, &written), io_status::lost);
    EXPECT_EQ(written, 0u);
}

// The check reads nothing: input that waits stays for the next read.
TEST_F(port_on_peer, line_present_until_the_far_end_hangs_up)
{
    peer.send({7, 8});
    // Gives both bytes time to arrive, so the check runs with input waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(serial_port::line_present(handle));
    EXPECT_EQ(read({500, 100, 1000}, 2), io_status::ok);
    EXPECT_EQ(received, 2u);
    EXPECT_EQ(data[0], 7);

    peer.hang_up();
    EXPECT_FALSE(serial_port::line_present(handle));
}

} // namespace
