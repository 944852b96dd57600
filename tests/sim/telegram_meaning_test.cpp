// SPDX-License-Identifier: GPL-3.0-or-later
// Telegrams and replies in words, as the log shows them: every telegram the
// remote sends, each reply the brick gives, and what faults did to a reply.
#include "sim_brick.h"
#include "sim_test_support.h"
#include "telegram_meaning.h"

#include <gtest/gtest.h>

#include <optional>

using namespace sim_test;

namespace {

// One exchange as the log would word it. The callback in brick_in_words fills it, and both
// optionals stay empty unless the telegram carried that fact.
struct said {
    std::string telegram;
    std::string reply; // "" when none was wanted
    std::optional<telegram_meaning::reading> reading;
    std::optional<telegram_meaning::power_setting> power;
};

// A brick whose every exchange is put in words as it happens.
class brick_in_words : public testing::Test {
protected:
    // With busy_polls at 1, one status query after a low-speed write says busy and the next says
    // ready. The tests below count on exactly that one, and on 42 as the reading.
    explicit brick_in_words(sim_options o = {.front_readings = {42}, .busy_polls = 1}) : brick(o)
    {
        // An empty reply is kept as "" and not handed to of_reply. The reading is decoded from
        // e.sent, the bytes that left the brick, while the power is decoded from the telegram
        // alone.
        brick.on_exchange([this](const sim_exchange& e) {
            last = {telegram_meaning::of_telegram(e.telegram), e.reply.empty() ? "" : telegram_meaning::of_reply(e),
                    telegram_meaning::reading_of(e.telegram, e.sent), telegram_meaning::power_of(e.telegram)};
        });
    }
    // Sends one telegram given as hex text and returns its words. It relies on the callback
    // running inside handle(), so that last is filled by the time handle() returns.
    said exchange(const std::string& telegram)
    {
        // Cleared first, so an exchange that reports nothing yields empty fields and not the words
        // of the one before.
        last = {};
        brick.handle(hex(telegram));
        return last;
    }

    sim_brick brick;
    said last;
};

} // namespace

// Plays one long conversation with a single brick. The rows depend on each other, so a row moved
// or inserted can change the replies of later ones.
TEST_F(brick_in_words, every_telegram_of_the_remote_and_its_reply)
{
    // Numbers are sent low byte first: E8 03 is 0x03E8, 1000 Hz. Power is a signed byte: BA is
    // 186, and 186 - 256 = -70. A power telegram with the usual mode, regulation, ratio, run state
    // and limit gets the short wording; the output B row differs in these and has them spelled
    // out. Reading sensor 1 while it is busy does not use up the busy poll, so the status query
    // after it still says busy.
    const struct {
        const char* telegram;
        const char* meaning;
        const char* reply;
    } conversation[] = {
        {"02 00 00 0B", "ask battery voltage", "battery 7800 mV"},
        {"06 00 80 03 E8 03 2C 01", "play tone 1000 Hz for 300 ms", ""},
        {"0D 00 80 04 00 46 07 01 64 20 00 00 00 00 00", "set output A power 70", ""},
        {"0D 00 80 04 00 BA 07 01 64 20 00 00 00 00 00", "set output A power -70", ""},
        {"0D 00 80 04 02 00 07 01 64 20 00 00 00 00 00", "set output C power 0", ""},
        {"0D 00 80 04 01 32 01 00 00 00 10 00 00 00 00",
         "set output B power 50, mode 0x01, regulation 0, turn ratio 0, idle, tacho limit 16", ""},
        {"03 00 00 06 02", "ask output C state", "output C: power 0, running, block count 0"},
        {"04 00 80 0A 01 01", "reset output B position, relative", ""},
        {"04 00 80 0A 01 00", "reset output B position, absolute", ""},
        {"05 00 80 05 00 0B 00", "sensor 1: type 0x0B (powered low-speed), mode 0x00 (raw)", ""},
        {"08 00 80 0F 00 03 00 02 41 01", "sensor 1: measure once", ""},
        {"03 00 00 0E 00", "ask sensor 1 status", "sensor 1 busy"},
        {"03 00 00 0E 00", "ask sensor 1 status", "sensor 1 ready, 0 bytes waiting"},
        {"07 00 80 0F 00 02 01 02 42", "sensor 1: ask for register 0x42, 1 byte back", ""},
        {"03 00 00 10 00", "read sensor 1", "read sensor 1 → busy"},
        {"03 00 00 0E 00", "ask sensor 1 status", "sensor 1 busy"},
        {"03 00 00 0E 00", "ask sensor 1 status", "sensor 1 ready, 1 byte waiting"},
        {"03 00 00 10 00", "read sensor 1", "read sensor 1 → 42"},
        {"03 00 00 10 00", "read sensor 1", "read sensor 1 → nothing"},
        {"08 00 80 0F 00 03 00 02 41 00", "sensor 1: switch off", ""},
        {"08 00 80 0F 00 03 00 05 06 07", "sensor 1: low-speed write 05 06 07, 0 bytes back", ""},
        {"04 00 00 0A 01 01", "reset output B position, relative, reply wanted",
         "reset output B position, relative: ok"},
        {"02 00 80 0B", "ask battery voltage, no reply wanted", ""},
        {"03 00 00 06 03", "ask output 0x03 state", "ask output 0x03 state: error: out of range"},
        {"03 00 00 0E 01", "ask sensor 2 status", "ask sensor 2 status: error: nothing answers on the bus"},
        {"02 00 00 06", "short telegram for command 0x06", "command 0x06: error: short telegram"},
        {"02 00 00 55", "unknown command 0x55", "unknown command 0x55: error: unknown command"},
        {"03 00 01 88 00", "system command 0x88 (not served)", "unknown command 0x88: error: unknown command"},
    };
    // The telegram is printed with a failure, since it is what identifies the row.
    for (const auto& row : conversation) {
        const said s = exchange(row.telegram);
        EXPECT_EQ(s.telegram, row.meaning) << row.telegram;
        EXPECT_EQ(s.reply, row.reply) << row.telegram;
    }
}

// Checks the values taken out of an exchange as numbers: the power a telegram sets and the
// distance a read brings back. Exchanges that carry neither must leave the optionals empty.
TEST_F(brick_in_words, the_facts_a_chart_plots)
{
    const said forward = exchange("0D 00 80 04 00 46 07 01 64 20 00 00 00 00 00");
    ASSERT_TRUE(forward.power);
    EXPECT_EQ(forward.power->output_port, 0);
    EXPECT_EQ(forward.power->power, 70);
    EXPECT_EQ(exchange("0D 00 80 04 02 BA 07 01 64 20 00 00 00 00 00").power->power, -70);
    // Its length prefix is right, six bytes after the first two, but it ends before the run state
    // and tacho limit, so no power is taken from it.
    EXPECT_FALSE(exchange("06 00 80 04 00 46 07 01").power) << "a short telegram sets nothing";

    exchange("05 00 80 05 00 0B 00");
    exchange("08 00 80 0F 00 03 00 02 41 01");
    // poll_until_ready returns how many replies said busy, here the one set by busy_polls.
    EXPECT_EQ(poll_until_ready(brick, 0), 1);
    exchange("07 00 80 0F 00 02 01 02 42");
    EXPECT_FALSE(exchange("03 00 00 10 00").reading) << "a busy read gives no reading";
    // The read that came too early used up neither the busy poll nor the reading: one busy reply
    // is still due, and 42 still arrives afterwards.
    EXPECT_EQ(poll_until_ready(brick, 0), 1);
    const said read = exchange("03 00 00 10 00");
    ASSERT_TRUE(read.reading);
    EXPECT_EQ(read.reading->input_port, 0);
    EXPECT_EQ(read.reading->cm, 42);
    EXPECT_FALSE(exchange("03 00 00 10 00").reading) << "nothing left to read";
    EXPECT_FALSE(exchange("02 00 00 0B").reading);
}

// The words before the semicolon are the reply the brick formed, those after it what happened to
// that reply on its way out.
TEST_F(brick_in_words, what_faults_did_to_a_reply)
{
    const struct {
        const char* fault;
        std::function<void(sim_brick&)> set;
        const char* reply;
    } faults[] = {
        {"none", [](sim_brick&) {}, "battery 7800 mV"},
        {"muted", [](sim_brick& b) { b.set_silent(true); }, "battery 7800 mV; muted, nothing sent"},
        {"cut", [](sim_brick& b) { b.set_cut_replies(3); }, "battery 7800 mV; cut to 3 of 7 bytes"},
        {"noise", [](sim_brick& b) { b.set_stray_bytes(5); }, "battery 7800 mV; 5 noise bytes after it"},
        {"negative battery", [](sim_brick& b) { b.set_battery(-500); }, "battery -500 mV"},
    };
    for (const auto& f : faults) {
        // A new brick for each row, so that one fault does not carry over into the next.
        sim_brick b;
        std::string reply;
        b.on_exchange([&](const sim_exchange& e) { reply = telegram_meaning::of_reply(e); });
        f.set(b);
        b.handle(battery_telegram());
        EXPECT_EQ(reply, f.reply) << f.fault;
    }

    // Garbage replaces the reply with a number of bytes not known beforehand, so the expected text
    // is built from sent_count, with the singular for one byte.
    sim_brick garbled(sim_options{.garbage = true});
    std::string reply;
    std::size_t sent = 0;
    garbled.on_exchange([&](const sim_exchange& e) {
        reply = telegram_meaning::of_reply(e);
        sent = e.sent_count;
    });
    garbled.handle(battery_telegram());
    EXPECT_EQ(reply, "battery 7800 mV; " + std::to_string(sent) + (sent == 1 ? " random byte" : " random bytes")
                  + " sent instead");
}

// Three ways to fail. The first promises two bytes after its length and has one. The second has an
// unknown third byte. The third is complete by its length, but its low-speed write announces 5
// data bytes and brings none.
TEST(telegram_meaning, bytes_that_are_no_telegram)
{
    EXPECT_EQ(telegram_meaning::of_telegram(hex("02 00 00")), "incomplete telegram");
    EXPECT_EQ(telegram_meaning::of_telegram(hex("02 00 42 0B")), "unknown kind 0x42");
    EXPECT_EQ(telegram_meaning::of_telegram(hex("05 00 80 0F 00 05 00")), "short telegram for command 0x0F");
}
