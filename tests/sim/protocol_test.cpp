// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's telegram engine: the reply to each telegram, errors
// for what it cannot do, and telegrams that arrive split, merged or after noise.
#include "frame_splitter.h"
#include "sim_brick.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace sim_test;

namespace {

// Drives a sim_brick in memory, with no pty or server between. handle() is given one whole
// telegram, while feed() takes bytes as a line would deliver them and has to find the telegram
// boundaries itself, keeping an unfinished piece for the next call. Both return the reply bytes,
// empty when there is nothing to answer. The tests compare those bytes, then use the transcript
// and the motor power to tell a telegram that was carried out from one that was lost.
struct exchange_case {
    const char* what;
    const char* telegram;
    const char* reply; // "" : no reply at all
};

// A telegram starts with a little-endian length that leaves out its own two bytes. In 05 00 02 0B
// 00 78 1E, five bytes follow: 02 marks a reply, 0B repeats the command, 00 is the status and
// 0x1E78 is 7800 mV. A kind byte of 80 instead of 00 suppresses the reply, even for an unknown
// command. In the error rows, BD answers a telegram that is too short, C0 a port or count out of
// range, BE an unknown command and DD a low-speed port that is not set up.
const exchange_case exchange_cases[] = {
    {"battery", "02 00 00 0B", "05 00 02 0B 00 78 1E"},
    {"battery without reply", "02 00 80 0B", ""},
    {"output state of a motor at rest", "03 00 00 06 02",
     "19 00 02 06 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"output state of port D", "03 00 00 06 03", "03 00 02 06 C0"},
    {"output state without a port", "02 00 00 06", "03 00 02 06 BD"},
    {"unknown command", "02 00 00 55", "03 00 02 55 BE"},
    {"unknown command without reply", "02 00 80 55", ""},
    {"system command", "03 00 01 88 00", "03 00 02 88 BE"},
    {"tone, reply wanted", "06 00 00 03 E8 03 2C 01", "03 00 02 03 00"},
    {"tone too short", "04 00 00 03 E8 03", "03 00 02 03 BD"},
    {"output state set on port 5", "0D 00 00 04 05 46 07 01 64 20 00 00 00 00 00", "03 00 02 04 C0"},
    {"output state set, too short", "06 00 00 04 00 46 07 01", "03 00 02 04 BD"},
    {"reset position, reply wanted", "04 00 00 0A 01 01", "03 00 02 0A 00"},
    {"reset position on port 3", "04 00 00 0A 03 01", "03 00 02 0A C0"},
    {"input mode, reply wanted", "05 00 00 05 00 0B 00", "03 00 02 05 00"},
    {"input mode on port 5", "05 00 00 05 04 0B 00", "03 00 02 05 C0"},
    {"low-speed status, nothing set up", "03 00 00 0E 00", "04 00 02 0E DD 00"},
    {"low-speed status on port 5", "03 00 00 0E 04", "03 00 02 0E C0"},
    {"low-speed read, nothing set up", "03 00 00 10 00",
     "14 00 02 10 DD 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"low-speed write, nothing set up", "08 00 00 0F 00 03 00 02 41 01", "03 00 02 0F DD"},
    {"low-speed write shorter than its count", "07 00 00 0F 00 05 00 02 41", "03 00 02 0F BD"},
    {"low-speed write of 17 bytes", "18 00 00 0F 00 11 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
     "03 00 02 0F C0"},
};

// Adds nothing to the parameter, so each row runs and fails as a test of its own.
class exchange_test : public testing::TestWithParam<exchange_case> {};

} // namespace

TEST_P(exchange_test, replies_as_a_brick_does)
{
    // A new brick for each row keeps the "nothing set up" cases independent of the rows that send
    // an input mode.
    sim_brick brick;
    EXPECT_EQ(brick.handle(hex(GetParam().telegram)), hex(GetParam().reply));
}

INSTANTIATE_TEST_SUITE_P(telegrams, exchange_test, testing::ValuesIn(exchange_cases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so "low-speed status on port 5" becomes
                             // low_speed_status_on_port_5. Two rows that differ only in
                             // punctuation would collide.
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(protocol, battery_is_a_signed_16_bit_field)
{
    // Values are sent low byte first in two's complement: -500 is 0xFE0C, hence 0C FE. Those
    // outside 16 bits are clamped, not wrapped, so 40000 gives FF 7F, which is 32767.
    const struct {
        int mv;
        const char* reply;
    } cases[] = {
        {7728, "05 00 02 0B 00 30 1E"},  {9000, "05 00 02 0B 00 28 23"},   {0, "05 00 02 0B 00 00 00"},
        {-500, "05 00 02 0B 00 0C FE"},  {-32768, "05 00 02 0B 00 00 80"}, {32767, "05 00 02 0B 00 FF 7F"},
        {40000, "05 00 02 0B 00 FF 7F"}, {-40000, "05 00 02 0B 00 00 80"},
    };
    sim_brick brick;
    for (const auto& c : cases) {
        brick.set_battery(c.mv);
        EXPECT_EQ(brick.handle(battery_telegram()), hex(c.reply)) << c.mv;
    }
}

TEST(protocol, telegram_split_into_single_bytes_is_answered_once_whole)
{
    sim_brick brick;
    const bytes t = battery_telegram();
    // Stops before the last byte; until that one arrives the splitter must hold the rest and
    // answer nothing.
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        EXPECT_TRUE(brick.feed(&t[i], 1).empty()) << "byte " << i;
    EXPECT_EQ(brick.feed(&t.back(), 1), hex("05 00 02 0B 00 78 1E"));
    // The pieces are recorded as one telegram, not as fragments.
    EXPECT_EQ(brick.transcript(), std::vector<bytes>{t});
}

TEST(protocol, merged_telegrams_get_their_replies_in_order)
{
    sim_brick brick;
    const bytes run = output_state_telegram(0, 70);
    const bytes status = ls_status_telegram(0);
    bytes line = battery_telegram();
    line.insert(line.end(), run.begin(), run.end());
    line.insert(line.end(), status.begin(), status.end());
    // The last telegram's first half comes with the others, the rest later.
    const std::size_t cut = line.size() - 2;
    // The motor telegram in the middle asks for no reply, so the battery's is the only one due
    // here.
    EXPECT_EQ(brick.feed(line.data(), cut), hex("05 00 02 0B 00 78 1E"));
    // These two bytes complete the status query; DD comes back because no input mode was sent.
    EXPECT_EQ(brick.feed(line.data() + cut, 2), hex("04 00 02 0E DD 00"));
    EXPECT_EQ(brick.transcript(), (std::vector<bytes>{battery_telegram(), run, status}));
    // Shows that the silent telegram was carried out as well as recorded.
    EXPECT_EQ(brick.motor_power(0), 70);
}

TEST(protocol, noise_before_a_telegram_is_skipped)
{
    const char* noises[] = {
        "FF",          // one stray byte
        "00 00",       // a length of 0
        "01 00",       // a length that leaves no room for a command
        "FF FF",       // a huge length
        "3F 00",       // longer than any telegram
        "05 00 07",    // a kind byte no telegram has
        "02 42 00 00", // noise that looks a little like a frame
    };
    for (const char* noise : noises) {
        // Noise left in one splitter must not affect the next case.
        sim_brick brick;
        bytes line = hex(noise);
        const bytes t = battery_telegram();
        line.insert(line.end(), t.begin(), t.end());
        // Noise and telegram arrive in one call, so the splitter must recover without waiting for
        // the line to go quiet. Trusting the length in 05 00 07 would take seven bytes and swallow
        // the battery telegram whole. For 02 42 00 00 the first length is 0x4202, and one byte
        // later it is 66, still too long.
        EXPECT_EQ(brick.feed(line.data(), line.size()), hex("05 00 02 0B 00 78 1E")) << noise;
        EXPECT_EQ(brick.transcript(), std::vector<bytes>{t}) << noise;
    }
}

TEST(protocol, an_unfinished_telegram_is_dropped_when_the_line_goes_quiet)
{
    sim_brick brick;
    // The length announces 13 bytes and only 4 follow it, so the splitter is left waiting for 9
    // more.
    const bytes part = hex("0D 00 80 04 00 46");
    brick.feed(part.data(), part.size());
    // Without this pause the battery telegram would be taken as the continuation of the unfinished
    // one and get no reply.
    std::this_thread::sleep_for(frame_splitter::stale_after + std::chrono::milliseconds(50));
    const bytes t = battery_telegram();
    EXPECT_EQ(brick.feed(t.data(), t.size()), hex("05 00 02 0B 00 78 1E"));
    EXPECT_EQ(brick.motor_power(0), 0);
}

TEST(protocol, random_bytes_never_wedge_the_parser)
{
    sim_brick brick;
    // The fixed seed gives the same noise on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255), chunk(1, 40);
    bytes noise(20000);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(byte(rng));
    for (std::size_t at = 0; at < noise.size();) {
        // Capped at what is left, so the last chunk does not run past the buffer.
        const std::size_t n = std::min<std::size_t>(chunk(rng), noise.size() - at);
        brick.feed(noise.data() + at, n);
        at += n;
    }
    // The noise may end in something that looks like the start of a telegram; the quiet spell lets
    // it be dropped.
    std::this_thread::sleep_for(frame_splitter::stale_after + std::chrono::milliseconds(50));
    const bytes t = battery_telegram();
    const bytes reply = brick.feed(t.data(), t.size());
    // Must stop the test on failure, as end() - 7 would otherwise point before the start of a
    // shorter reply.
    ASSERT_GE(reply.size(), 7u);
    EXPECT_EQ(bytes(reply.end() - 7, reply.end()), hex("05 00 02 0B 00 78 1E"));
}

TEST(protocol, observer_and_transcript_see_every_telegram_with_its_prefix)
{
    sim_brick brick;
    std::vector<bytes> seen;
    // The observer holds seen by reference, so seen has to outlive the last telegram handled.
    brick.on_telegram([&](const bytes& t) { seen.push_back(t); });
    brick.handle(battery_telegram());
    brick.handle(input_mode_telegram(0));
    const std::vector<bytes> expected{battery_telegram(), input_mode_telegram(0)};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(brick.transcript(), expected);
    EXPECT_EQ(brick.telegram_count(), 2);
    brick.clear_transcript();
    EXPECT_TRUE(brick.transcript().empty());
}

TEST(protocol, transcript_can_be_left_out_of_memory)
{
    sim_brick brick(sim_options{.keep_transcript = false});
    int seen = 0;
    brick.on_telegram([&](const bytes&) { ++seen; });
    brick.handle(battery_telegram());
    EXPECT_TRUE(brick.transcript().empty());
    // The observer is called whether or not telegrams are kept.
    EXPECT_EQ(seen, 1);
}
