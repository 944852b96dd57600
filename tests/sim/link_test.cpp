// SPDX-License-Identifier: GPL-3.0-or-later
// The link knobs on a served brick, measured over its pseudo-terminal with
// generous bounds: the turnaround, the wake after quiet, the adapter's chunks,
// each switched while the brick serves; and the presets the options give.
#include "link_presets.h"
#include "served_brick.h"
#include "sim_command_line.h"
#include "wire_time.h"

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace sim_test;
using std::chrono::milliseconds;
using clock_type = std::chrono::steady_clock;

namespace {

// Fixture for the timing tests. Each test gets a client of its own, already open. use() switches
// the link while the brick serves and proves that it still answers, and battery_reply_start() then
// times one battery exchange on that link.
class served_link : public served_brick {
protected:
    void SetUp() override
    {
        // An override hides the base's SetUp, which GoogleTest then does not call by itself.
        served_brick::SetUp();
        client = open_com7();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a client
        // that did not open.
        ASSERT_TRUE(client->is_open());
    }
    // Replaces the whole link, not single knobs: fields left out of the braces take their
    // defaults, so use({}) ends what an earlier call set. The rate is set each time too, and goes
    // back to 0 unless the caller names one. The exchange at the end is traffic on the new link,
    // so any quiet time a test needs starts after it.
    void use(const sim_link& l, int baud = 0)
    {
        changed([l, baud](sim_brick& b) {
            b.set_link(l);
            b.set_line_rate(baud);
        });
        // The change is in before the next telegram: an exchange goes through the same queue.
        EXPECT_EQ(exchange(*client, battery_telegram(), 7, milliseconds(3000)).size(), 7u);
    }
    // From the telegram written to the first byte of its reply.
    clock_type::duration battery_reply_start()
    {
        // Taken before the write, while the end is taken after the first byte was read. The result
        // can thus only be too long, never too short, which lets the tests use exact lower bounds
        // and need slack only in the upper ones.
        const auto sent = clock_type::now();
        client->send(battery_telegram());
        const bytes first = client->receive(1, milliseconds(5000));
        const auto start = clock_type::now();
        EXPECT_EQ(first.size(), 1u);
        // Drains the other 6 of the reply's 7 bytes. Left unread, they would pass for the first
        // byte of the next reply and make it look instant.
        client->receive(6, milliseconds(5000));
        return start - sent;
    }

    std::unique_ptr<pty_client> client;
};

milliseconds ms(clock_type::duration d) { return std::chrono::duration_cast<milliseconds>(d); }

} // namespace

TEST_F(served_link, a_reply_begins_no_earlier_than_the_turnaround)
{
    for (int turnaround : {40, 150, 400}) {
        use({.turnaround_ms = turnaround});
        for (int i = 0; i < 3; ++i) {
            const auto waited = battery_reply_start();
            EXPECT_GE(waited, milliseconds(turnaround)) << turnaround;
            EXPECT_LT(waited, milliseconds(turnaround + 1000)) << turnaround;
        }
    }
    use({});
    EXPECT_LT(battery_reply_start(), milliseconds(1000));
}

TEST_F(served_link, the_exchange_shows_when_the_reply_left)
{
    std::vector<clock_type::duration> turned;
    std::mutex mutex;
    use({.turnaround_ms = 120});
    // Set after use(), whose own exchange would otherwise be counted too and break the expected
    // size of 1. The mutex guards the vector, as the callback need not run on the test's thread.
    server->brick().on_exchange([&](const sim_exchange& e) {
        std::lock_guard lock(mutex);
        turned.push_back(e.replied - e.received);
    });
    battery_reply_start();
    // The callback refers to locals of this test, so it is taken off before an ASSERT below can
    // return early and end their lifetime.
    server->brick().on_exchange(nullptr);
    std::lock_guard lock(mutex);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_GE(turned[0], milliseconds(120));
    EXPECT_LT(turned[0], milliseconds(1000));
}

TEST_F(served_link, the_first_telegram_after_quiet_waits_the_wake_and_the_next_do_not)
{
    // The last traffic before the pause is the exchange in use(). Sleeping 450 ms passes the 300
    // ms limit by 150 ms, so the next telegram finds the link asleep. The later ones follow at
    // once, and their bound of 750 ms is half the wake, so a second wake would show.
    use({.sleep_after_ms = 300, .wake_ms = 1500});
    std::this_thread::sleep_for(milliseconds(450));
    const auto first = battery_reply_start();
    EXPECT_GE(first, milliseconds(1500));
    EXPECT_LT(first, milliseconds(3500));
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(battery_reply_start(), milliseconds(750)) << "telegram " << i + 2 << " after the quiet";
}

TEST_F(served_link, chunks_arrive_at_the_adapter_timer_pace)
{
    // 27 bytes at 1200 baud take 225 ms, handed over every 100 ms: three chunks or four.
    use({.latency_timer_ms = 100}, 1200);
    client->send(get_output_state_telegram(0));
    std::vector<clock_type::time_point> arrivals;
    std::size_t got = 0;
    while (got < 27) {
        // An empty read means that nothing came for 3 s. The loop then ends, and the count below
        // reports the missing bytes.
        const bytes b = client->receive(1, milliseconds(3000));
        if (b.empty())
            break;
        // Stamped at the chunk's first byte, before the rest is read, so the drain does not shift
        // the time.
        arrivals.push_back(clock_type::now());
        // The rest of the chunk came with its first byte.
        got += 1;
        // The 3 ms wait is far below the 100 ms pace, so it gathers what is already there without
        // running into the next chunk.
        got += client->receive(27 - got, milliseconds(3)).size();
    }
    ASSERT_EQ(got, 27u);
    ASSERT_GE(arrivals.size(), 3u) << "the reply came in too few pieces";
    // Half the timer's 100 ms is enough: a chunk noticed late shortens the gap to the one after
    // it.
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        EXPECT_GE(arrivals[i] - arrivals[i - 1], milliseconds(50)) << "chunk " << i << " after "
                                                                   << ms(arrivals[i] - arrivals[i - 1]).count() << " ms";
}

TEST(link_presets, each_preset_sets_its_link)
{
    const struct {
        const char* name;
        int baud;
        sim_link link;
        int measure_ms;
    } cases[] = {
        {"wire", 19200, {}, 0},
        {"bluetooth", 19200, {.turnaround_ms = 30, .jitter_ms = 5, .sleep_after_ms = 1000, .wake_ms = 800}, 20},
        {"usb", 19200, {.latency_timer_ms = 16}, 20},
    };
    for (const auto& c : cases) {
        // The turnaround of 99 comes before the preset, which must replace it even where its own
        // link names no turnaround, as with wire and usb.
        const char* args[] = {"verimo-sim", "--turnaround", "99", "--link", c.name};
        const sim_command_line parsed = parse_command_line(5, args);
        ASSERT_EQ(parsed.error, "") << c.name;
        EXPECT_EQ(parsed.options.line_rate_baud, c.baud) << c.name;
        EXPECT_TRUE(parsed.options.link == c.link) << c.name;
        EXPECT_EQ(parsed.options.measure_ms, c.measure_ms) << c.name;
        // The lookup must also work backwards, from the parsed options to the preset they came
        // from.
        EXPECT_EQ(matching_link_preset(parsed.options), find_link_preset(c.name)) << c.name;
        // The same on a brick that serves.
        sim_brick brick;
        // A second way to the same settings, without the command line, held to the same table.
        apply_link_preset(*find_link_preset(c.name), brick);
        EXPECT_EQ(brick.line_rate(), c.baud) << c.name;
        EXPECT_TRUE(brick.link() == c.link) << c.name;
        EXPECT_EQ(brick.options().measure_ms, c.measure_ms) << c.name;
    }
}

TEST(link_presets, a_bluetooth_link_waking_still_answers_within_one_and_a_half_seconds)
{
    // The remote waits up to 1.5 s for the first reply after a quiet line.
    const sim_link& bt = find_link_preset("bluetooth")->link;
    // 800 + 30 + 5 ms, and 11 bytes at 10 bits each on 19200 baud, about 6 ms: some 841 ms in all.
    const auto longest = milliseconds(bt.wake_ms + bt.turnaround_ms + bt.jitter_ms) + wire_time::of(4 + 7, 19200);
    EXPECT_LT(longest, milliseconds(1500));
}

TEST(link_presets, a_knob_after_the_preset_changes_that_knob_alone)
{
    // Options act from left to right. A knob after the preset changes the preset's value, while
    // one before it is overwritten: a sleep of 0.25 s followed by usb ends as 0. Sleep is given in
    // seconds and kept in milliseconds, so 2.5 becomes 2500.
    const struct {
        std::vector<const char*> args;
        std::function<bool(const sim_options&)> holds;
    } cases[] = {
        {{"--link", "bluetooth", "--turnaround", "10"},
         [](auto& o) { return o.link.turnaround_ms == 10 && o.link.wake_ms == 800 && o.line_rate_baud == 19200; }},
        {{"--link", "usb", "--latency-timer", "1"}, [](auto& o) { return o.link.latency_timer_ms == 1; }},
        {{"--link", "bluetooth", "--line-rate", "0"},
         [](auto& o) { return o.line_rate_baud == 0 && o.link.turnaround_ms == 30; }},
        {{"--link=wire", "--jitter", "7", "--sleep-after", "2.5", "--wake=1200"},
         [](auto& o) { return o.link.jitter_ms == 7 && o.link.sleep_after_ms == 2500 && o.link.wake_ms == 1200; }},
        {{"--sleep-after", "0.25", "--link", "usb"}, [](auto& o) { return o.link.sleep_after_ms == 0; }},
        {{"--latency-timer", "255"}, [](auto& o) { return o.link.latency_timer_ms == 255 && o.line_rate_baud == 0; }},
        {{"--link", "usb", "--measure-ms", "0"}, [](auto& o) { return o.measure_ms == 0 && o.link.latency_timer_ms == 16; }},
        {{"--measure-ms", "30", "--link", "wire"}, [](auto& o) { return o.measure_ms == 0; }},
        {{"--measure-ms", "25"}, [](auto& o) { return o.measure_ms == 25 && o.line_rate_baud == 0; }},
    };
    for (const auto& c : cases) {
        std::vector<const char*> args{"verimo-sim"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const sim_command_line parsed = parse_command_line(static_cast<int>(args.size()), args.data());
        // The failure text reads the first two arguments, so a new case needs at least two.
        EXPECT_EQ(parsed.error, "") << c.args[0] << " " << c.args[1];
        EXPECT_TRUE(c.holds(parsed.options)) << c.args[0] << " " << c.args[1];
    }
}

TEST(link_presets, bad_link_values_are_refused_with_a_clear_message)
{
    // The numbers lie just outside a range (10001, 256, -1) or are no whole number (30ms, 0.8).
    // The whole message is compared, including the value as typed, so a change of wording or range
    // must be made here too.
    const struct {
        const char* name;
        const char* value;
        const char* message;
    } cases[] = {
        {"--link", "radio", "--link radio: must be one of wire, bluetooth, usb"},
        {"--link", "", "--link : must be one of wire, bluetooth, usb"},
        {"--turnaround", "-1", "--turnaround -1: must be a whole number of milliseconds from 0 to 10000"},
        {"--turnaround", "30ms", "--turnaround 30ms: must be a whole number of milliseconds from 0 to 10000"},
        {"--jitter", "10001", "--jitter 10001: must be a whole number of milliseconds from 0 to 10000"},
        {"--wake", "0.8", "--wake 0.8: must be a whole number of milliseconds from 0 to 60000"},
        {"--latency-timer", "256", "--latency-timer 256: must be a whole number of milliseconds from 0 to 255"},
        {"--sleep-after", "-1", "--sleep-after -1: must be a number of seconds from 0 (never) to 3600"},
        {"--sleep-after", "soon", "--sleep-after soon: must be a number of seconds from 0 (never) to 3600"},
    };
    for (const auto& c : cases) {
        const char* args[] = {"verimo-sim", c.name, c.value};
        EXPECT_EQ(parse_command_line(3, args).error, c.message);
    }
    // The option comes last, so no argument is left to serve as its value.
    const char* missing[] = {"verimo-sim", "--link"};
    EXPECT_EQ(parse_command_line(2, missing).error, "--link needs a value NAME");
}
