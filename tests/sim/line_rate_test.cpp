// SPDX-License-Identifier: GPL-3.0-or-later
// The line rate: every exchange takes the wire time of its telegram and its
// reply at 10 bits a byte, and a telegram acts only once it has arrived.
#include "served_brick.h"
#include "wire_time.h"

using namespace sim_test;
using std::chrono::milliseconds;
using clock_type = std::chrono::steady_clock;

namespace {

class paced_line : public served_brick {};

// From the telegram's first byte written to the reply's last byte read.
clock_type::duration battery_exchange_time(pty_client& client)
{
    const auto start = clock_type::now();
    const bytes reply = exchange(client, battery_telegram(), 7, milliseconds(3000));
    const auto end = clock_type::now();
    EXPECT_EQ(reply, hex("05 00 02 0B 00 78 1E"));
    return end - start;
}

} // namespace

TEST_F(paced_line, a_reply_never_comes_before_its_wire_time)
{
    auto client = open_com7();
    ASSERT_TRUE(client->is_open());
    for (int baud : {19200, 9600, 1200, 300}) {
        changed([baud](sim_brick& b) { b.set_line_rate(baud); });
        // 4 bytes of telegram down, 7 of reply back.
        const auto floor = wire_time::of(4 + 7, baud);
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(battery_exchange_time(*client), floor) << baud << " baud";
    }
}

TEST_F(paced_line, a_telegram_acts_only_once_it_has_arrived)
{
    auto client = open_com7();
    changed([](sim_brick& b) { b.set_line_rate(300); });
    // 15 bytes at 300 baud take half a second.
    const bytes run = output_state_telegram(0, 70);
    const auto arrives = clock_type::now() + wire_time::of(run.size(), 300);
    ASSERT_TRUE(client->send(run));
    while (server->brick().motor_power(0) == 0 && clock_type::now() < arrives + milliseconds(3000))
        std::this_thread::sleep_for(milliseconds(5));
    EXPECT_GE(clock_type::now(), arrives);
    EXPECT_EQ(server->brick().motor_power(0), 70);
}

TEST_F(paced_line, off_again_the_line_is_instant_and_nothing_is_lost)
{
    auto client = open_com7();
    changed([](sim_brick& b) { b.set_line_rate(1200); });
    // Three telegrams written at once queue on the line and are all answered, in order.
    bytes three;
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), {0x02, 0x00, 0x00, 0x0B});
    ASSERT_TRUE(client->send(three));
    EXPECT_EQ(client->receive(21, milliseconds(3000)).size(), 21u);
    changed([](sim_brick& b) { b.set_line_rate(0); });
    EXPECT_EQ(exchange(*client, battery_telegram(), 7), hex("05 00 02 0B 00 78 1E"));
    EXPECT_EQ(server->brick().line_rate(), 0);
}

TEST(line_rate, held_between_the_slowest_and_fastest_paced_rates)
{
    sim_brick brick;
    const struct {
        int asked, held;
    } cases[] = {{0, 0}, {-5, 0}, {19200, 19200}, {100, wire_time::slowest_baud}, {9'000'000, wire_time::fastest_baud}};
    for (const auto& c : cases) {
        brick.set_line_rate(c.asked);
        EXPECT_EQ(brick.line_rate(), c.held) << c.asked;
    }
}
