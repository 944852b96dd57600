// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick served on a pseudo-terminal, reached the way the client
// reaches it: opening the device, writing telegrams, reading replies.
#include "pty_client.h"
#include "sim_server.h"
#include "sim_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/file.h>
#include <thread>

using namespace sim_test;
using std::chrono::milliseconds;

namespace {

// Runs a real sim_server and talks to it through a pty_client on its slave device, so telegrams
// and replies cross the kernel's terminal layer and are awaited with a time bound. Tests content
// with default options share the fixture; those needing a delay or a hang-up build their own pair.
// Settings and transcript are reached through server.brick() while it serves.
const bytes battery_reply = hex("05 00 02 0B 00 78 1E");

// A server and one client on its line.
class brick_on_pty : public testing::Test {
protected:
    explicit brick_on_pty(sim_options o = {}) : server(o), client(server.slave_path()) {}
    // Declared before the client, which needs its slave path to open and is closed first on the
    // way out.
    sim_server server;
    pty_client client;
};

} // namespace

TEST_F(brick_on_pty, battery_telegram_gets_its_seven_bytes)
{
    ASSERT_TRUE(client.is_open()) << server.slave_path();
    ASSERT_TRUE(client.send(battery_telegram()));
    // Asked for 8 like the client; the eighth never comes.
    EXPECT_EQ(client.receive(8, milliseconds(500)), battery_reply);
    EXPECT_EQ(server.brick().transcript(), std::vector<bytes>{battery_telegram()});
}

TEST_F(brick_on_pty, merged_telegrams_get_both_replies)
{
    bytes both = battery_telegram();
    const bytes status = ls_status_telegram(0);
    both.insert(both.end(), status.begin(), status.end());
    ASSERT_TRUE(client.send(both));
    bytes expected = battery_reply;
    const bytes status_reply = hex("04 00 02 0E DD 00");
    expected.insert(expected.end(), status_reply.begin(), status_reply.end());
    // receive() keeps reading until all 13 bytes are in, so the replies may come in separate
    // pieces.
    EXPECT_EQ(client.receive(expected.size()), expected);
}

TEST_F(brick_on_pty, client_may_close_lock_and_open_again)
{
    // The lock goes with the open device, so closing releases it; LOCK_NB makes a lock still held
    // fail at once instead of blocking.
    ASSERT_EQ(::flock(client.fd(), LOCK_EX | LOCK_NB), 0);
    client.close();
    pty_client again(server.slave_path());
    ASSERT_TRUE(again.is_open());
    EXPECT_EQ(::flock(again.fd(), LOCK_EX | LOCK_NB), 0);
    server.brick().set_battery(7000);
    ASSERT_TRUE(again.send(battery_telegram()));
    EXPECT_EQ(again.receive(7), hex("05 00 02 0B 00 58 1B"));
}

TEST_F(brick_on_pty, settings_change_while_serving)
{
    std::atomic<bool> done{false};
    // Set before the thread starts, so the first reply cannot carry the default 7800.
    server.brick().set_battery(8000);
    std::thread setter([&] {
        for (int mv = 7000; !done.load(); mv = mv == 7000 ? 8000 : 7000)
            server.brick().set_battery(mv);
    });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(client.send(battery_telegram()));
        const bytes reply = client.receive(7);
        ASSERT_EQ(reply.size(), 7u);
        const int mv = reply[5] | (reply[6] << 8);
        // A torn update would show here: 7000 is 0x1B58 and 8000 is 0x1F40, so mixed bytes give
        // 6976 or 8024.
        EXPECT_TRUE(mv == 7000 || mv == 8000) << mv;
    }
    done = true;
    setter.join();
}

TEST_F(brick_on_pty, stop_hangs_up_the_line)
{
    server.stop();
    // Called only for its effect on line_failed(), which a mere timeout leaves false.
    client.receive(1, milliseconds(2000));
    EXPECT_TRUE(client.line_failed());
}

TEST(sim_server, delayed_reply_comes_late_but_comes)
{
    sim_server server(sim_options{.reply_delay_ms = 400});
    pty_client client(server.slave_path());
    ASSERT_TRUE(client.send(battery_telegram()));
    EXPECT_TRUE(client.receive(7, milliseconds(100)).empty());
    // Nothing is sent again; this is the reply to the first telegram.
    EXPECT_EQ(client.receive(7, milliseconds(3000)), battery_reply);
}

TEST(sim_server, hang_up_after_a_telegram_takes_the_device_away)
{
    sim_server server(sim_options{.hangup_after = 1});
    pty_client client(server.slave_path());
    ASSERT_TRUE(client.send(battery_telegram()));
    // The reply to the last telegram must still get through before the line drops.
    EXPECT_EQ(client.receive(7), battery_reply);
    client.receive(1, milliseconds(3000));
    EXPECT_TRUE(client.line_failed());
    EXPECT_TRUE(server.brick().hung_up());
    EXPECT_FALSE(pty_client(server.slave_path()).is_open());
}
