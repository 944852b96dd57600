// SPDX-License-Identifier: GPL-3.0-or-later
// A line that wakes: after a quiet second the first reply may begin late (a
// wireless link leaving power saving), while an awake line keeps the short
// bound, so a brick that stops answering is still given up on soon.
#include "exchange.h"
#include "link_on_peer.h"
#include "lowspeed_sensor.h"
#include "seconds_since.h"
#include "ultrasonic_sensor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using bytes = scripted_peer::bytes;
using steady = std::chrono::steady_clock;

const double awake_s = std::chrono::duration<double>(serial_link::reply_start_timeout).count();
const double waking_s = std::chrono::duration<double>(serial_link::waking_reply_start_timeout).count();
const auto quiet = serial_link::quiet_line + std::chrono::milliseconds(100);

const bytes status_telegram = {0x03, 0x00, 0x00, 0x0E, 0x00};
// A low-speed write, which wants no reply.
const bytes command_telegram = {0x08, 0x00, 0x80, 0x0F, 0x00, 0x03, 0x00, 0x02, 0x41, 0x01};

// quiet_after_a_stop: a quiet second, a telegram that wants no reply (which
// the line carries once it wakes), and another quiet second.
enum class before { nothing, quiet_after_an_exchange, an_exchange, quiet_after_a_stop };

struct waking_case {
    const char* name;
    before line;
    bool woken_by_a_telegram_without_reply; // then the status query goes right behind it
    int delay_ms;                           // of the reply's first byte; -1: no reply at all
    bool whole;
    double at_least_s;
    double below_s;
};

void PrintTo(const waking_case& c, std::ostream* os)
{
    *os << c.name;
}

// The status query is a 6-byte read. The link opens with 100 ms timeouts, so
// its total bound (0.7 s) is shorter than a waking line's start bound: the
// wake must not eat into the time the reply's bytes get.
const waking_case waking_cases[] = {
    {"first_reply_after_opening_begins_late", before::nothing, false, 1200, true, 1.1, waking_s},
    {"first_reply_after_a_quiet_second_begins_late", before::quiet_after_an_exchange, false, 1200, true, 1.1,
     waking_s},
    {"reply_behind_a_waking_command_begins_late", before::quiet_after_an_exchange, true, 1200, true, 1.1,
     waking_s},
    {"line_wakes_afresh_after_a_quiet_stop", before::quiet_after_a_stop, false, 1200, true, 1.1, waking_s},
    {"awake_line_keeps_the_short_bound", before::an_exchange, false, 1200, false, awake_s * 0.95, 1.0},
    {"awake_line_missing_reply", before::an_exchange, false, -1, false, awake_s * 0.95, 1.0},
    {"waking_line_missing_reply", before::quiet_after_an_exchange, false, -1, false, waking_s * 0.95,
     waking_s + 0.8},
    {"waking_line_reply_after_its_bound", before::quiet_after_an_exchange, false, 1900, false, waking_s * 0.95,
     waking_s + 0.3},
};

class waking_line : public link_on_peer, public ::testing::WithParamInterface<waking_case> {
protected:
    void SetUp() override { open_link(100); }
};

TEST_P(waking_line, gives_the_first_reply_after_quiet_longer_to_begin)
{
    const auto& c = GetParam();
    if (c.line != before::nothing)
        wake_line();
    if (c.line == before::quiet_after_an_exchange || c.line == before::quiet_after_a_stop)
        std::this_thread::sleep_for(quiet);
    if (c.line == before::quiet_after_a_stop) {
        link.write(command_telegram.data(), static_cast<int>(command_telegram.size()));
        std::this_thread::sleep_for(quiet);
    }
    if (c.delay_ms >= 0)
        peer.queue({status_reply(0x00), c.delay_ms});
    else
        peer.queue(bytes{});

    const auto start = steady::now();
    if (c.woken_by_a_telegram_without_reply)
        link.write(command_telegram.data(), static_cast<int>(command_telegram.size()));
    const reply got = request(&link, status_telegram.data(), static_cast<int>(status_telegram.size()), 6);
    const double took = seconds_since(start);

    EXPECT_EQ(got.whole, c.whole);
    EXPECT_GE(took, c.at_least_s);
    EXPECT_LT(took, c.below_s);
}

INSTANTIATE_TEST_SUITE_P(link, waking_line, ::testing::ValuesIn(waking_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once a reply came, the line is awake: the next late reply of the same
// stream counts as missing after the short bound, as a brick that stopped
// answering mid-run must.
TEST_F(link_on_peer, line_is_awake_again_once_a_reply_came)
{
    peer.queue({status_reply(0x00), 1000});
    peer.queue({status_reply(0x00), 1000});
    lowspeed_sensor sensor(0, &link);

    EXPECT_EQ(sensor.ls_status(), 1);
    const auto start = steady::now();
    EXPECT_EQ(sensor.ls_status(), 0);
    EXPECT_LT(seconds_since(start), 0.95);
}

// A waking link hands the brick the measuring command and the first status
// query together, and the sensor, still measuring, answers busy: the wait for
// the waking line is not counted against the polling bound.
TEST_F(link_on_peer, sensor_busy_at_the_first_poll_of_a_waking_line_still_reads)
{
    wake_line();
    std::this_thread::sleep_for(quiet);
    peer.queue({status_reply(0x20), 1200});
    peer.queue(status_reply(0x00));
    peer.queue(status_reply(0x00));
    peer.queue(ls_read_reply(42));
    ultrasonic_sensor sensor(0, &link);

    int centimetres = 0;
    EXPECT_TRUE(sensor.fetch_distance(centimetres));
    EXPECT_EQ(centimetres, 42);
}

// A brick that falls silent on a quiet line costs one waking wait, and inside
// a give-up scope no more than that.
TEST_F(link_on_peer, silent_brick_after_quiet_costs_one_waking_wait_in_a_scope)
{
    wake_line();
    std::this_thread::sleep_for(quiet);
    exchange_policy policy = exchange_policy::silent_ends_it();
    const serial_link::following scope(link, policy);
    lowspeed_sensor sensor(0, &link);
    const auto start = steady::now();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sensor.ls_status(), 0);
    EXPECT_LT(seconds_since(start), waking_s + awake_s - 0.1);
    EXPECT_EQ(peer.transcript_of(4).size(), 4u);
}

} // namespace
