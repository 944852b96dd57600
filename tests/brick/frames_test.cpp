// SPDX-License-Identifier: GPL-3.0-or-later
// A reply read by its frame, against a peer that sends it badly: split
// anywhere, with odd lengths, noise before or after, late, cut short, or
// hung up halfway. None reads past its count or past its total timeout, and
// the next exchange reads its own reply.
#include "brick.h"
#include "exchange.h"
#include "link_on_peer.h"
#include "seconds_since.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using bytes = scripted_peer::bytes;
using steady = std::chrono::steady_clock;

constexpr unsigned char untouched = 0xA5;
constexpr int timeout_ms = 400; // roomy gaps, so a loaded machine cannot split a frame

bytes counting(std::size_t size)
{
    bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(0x40 + i);
    return b;
}

const bytes frame7 = battery_reply(0x30, 0x1E);

struct frame_case {
    const char* name;
    scripted_peer::answer answer;
    int count;
    std::size_t expected_bytes;
    bool whole;
    bool hangs_up;
    double at_least_s; // a timeout that must have run out
};

void PrintTo(const frame_case& c, std::ostream* os)
{
    *os << c.name;
}

scripted_peer::answer split(bytes reply, std::vector<std::size_t> breaks)
{
    return {std::move(reply), 0, 0, std::move(breaks), 100};
}

scripted_peer::answer cut_then_hang_up(bytes reply)
{
    scripted_peer::answer a{std::move(reply)};
    a.then_hang_up = true;
    return a;
}

const double start_s = std::chrono::duration<double>(serial_link::reply_start_timeout).count();
const double gap_s = timeout_ms / 1000.0;

const frame_case frame_cases[] = {
    {"whole_at_once", {frame7}, 8, 7, true, false, 0},
    {"split_between_the_length_bytes", split(frame7, {1}), 8, 7, true, false, 0},
    {"split_after_the_length", split(frame7, {2}), 8, 7, true, false, 0},
    {"split_everywhere", split(frame7, {1, 2, 3, 4, 5, 6}), 8, 7, true, false, 0},
    {"byte_by_byte", {frame7, 0, 60}, 8, 7, true, false, 0},
    {"starts_late_within_the_start_bound", {frame7, 200}, 8, 7, true, false, 0},
    {"length_0", {{0x00, 0x00}}, 8, 2, true, false, 0},
    {"length_1", {{0x01, 0x00, 0x02}}, 8, 3, true, false, 0},
    {"length_fills_the_count", {reply_of(27, 0x06)}, 27, 27, true, false, 0},
    {"length_beyond_the_count", {joined({0x20, 0x00}, counting(32))}, 8, 8, false, false, 0},
    {"count_ends_it_mid_frame", {frame7}, 4, 4, false, false, 0},
    {"noise_after_the_frame", {joined(frame7, {0xFF, 0x13, 0x00, 0x07, 0x00})}, 8, 7, true, false, 0},
    {"noise_before_the_frame", {joined({0xFF}, frame7)}, 8, 8, false, false, 0},
    {"noise_before_reads_as_a_short_frame", {joined({0x01, 0x00}, frame7)}, 8, 3, true, false, 0},
    {"never_begins", {{}}, 8, 0, false, false, start_s},
    {"begins_after_the_start_bound", {frame7, 1200}, 8, 0, false, false, start_s},
    {"cut_after_one_length_byte", {{0x05}}, 8, 1, false, false, gap_s},
    {"cut_mid_frame", {bytes(frame7.begin(), frame7.begin() + 4)}, 8, 4, false, false, gap_s},
    {"hang_up_mid_frame", cut_then_hang_up(bytes(frame7.begin(), frame7.begin() + 4)), 8, 0, false, true, 0},
};

class bad_frames : public link_on_peer, public ::testing::WithParamInterface<frame_case> {
protected:
    // The bounds of an awake line; a waking line's are tested on their own.
    void SetUp() override
    {
        open_link(timeout_ms);
        wake_line();
    }

    double total_timeout_s(int count) const { return (timeout_ms * count + timeout_ms) / 1000.0; }

    reply exchange(int count)
    {
        return request(&link, battery_telegram.data(), static_cast<int>(battery_telegram.size()), count);
    }
};

TEST_P(bad_frames, end_within_count_and_time_and_leave_the_next_exchange_aligned)
{
    const auto& c = GetParam();
    std::memset(reply_buffer, untouched, reply_buffer_size);
    peer.queue(c.answer);

    const auto start = steady::now();
    const reply got = exchange(c.count);
    const double took = seconds_since(start);

    EXPECT_EQ(link.byte_count, c.expected_bytes);
    EXPECT_LE(link.byte_count, static_cast<std::uint32_t>(c.count));
    EXPECT_EQ(got.whole, c.whole);
    EXPECT_LT(took, total_timeout_s(c.count));
    EXPECT_GE(took, c.at_least_s * 0.95);
    if (c.hangs_up) {
        EXPECT_TRUE(link.lost());
        EXPECT_EQ(std::memcmp(reply_buffer, "error\0", 6), 0);
        EXPECT_EQ(reply_buffer[6], untouched);
        return;
    }
    const bytes sent = c.answer.reply;
    EXPECT_EQ(bytes(reply_buffer, reply_buffer + c.expected_bytes),
              bytes(sent.begin(), sent.begin() + static_cast<long>(c.expected_bytes)));
    EXPECT_EQ(reply_buffer[c.expected_bytes], 0);
    for (int i = static_cast<int>(c.expected_bytes) + 1; i < reply_buffer_size; ++i)
        ASSERT_EQ(reply_buffer[i], untouched) << "offset " << i;

    // Whatever of the bad reply is still to come has come (the first answer
    // woke the line); the next exchange reads only its own reply.
    ASSERT_TRUE(peer.wait_for_answers(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(link.lost());
    peer.queue(battery_reply(0x40, 0x1F));
    EXPECT_EQ(brick(&link).battery_millivolts(), 0x1F40);
}

INSTANTIATE_TEST_SUITE_P(link, bad_frames, ::testing::ValuesIn(frame_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// read(count) keeps reading to its count: the frame does not end it.
TEST_F(link_on_peer, fixed_count_read_goes_past_the_frame_to_its_count)
{
    link.close();
    open_link(timeout_ms);
    peer.queue(joined(frame7, {0x01, 0x02}));
    link.write(battery_telegram.data(), static_cast<int>(battery_telegram.size()));
    link.read(9);
    EXPECT_EQ(link.byte_count, 9u);
}

} // namespace
