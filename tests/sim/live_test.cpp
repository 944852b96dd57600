// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick changed while it serves, seen from the client's end of
// the line: faults switched on and off, walls moved, the line hung up and
// brought back under the same COM name.
#include "served_brick.h"

#include <fcntl.h>

using namespace sim_test;
using std::chrono::milliseconds;

namespace {

// The first two bytes count the five that follow, so the whole reply is the 7 bytes the tests ask
// for.
const bytes battery_reply = hex("05 00 02 0B 00 78 1E");

class live_brick : public served_brick {};

// A sensor measured and asked for its distance, so its status has a byte waiting.
void ask_for_a_reading(pty_client& client, int port)
{
    // The mode goes first: a port not set up as this sensor type answers with a bus error, and no
    // byte would wait.
    client.send(input_mode_telegram(port));
    client.send(ls_write_telegram(port, {0x02, 0x41, 0x01}, 0));
    // One byte to receive, which the status then reports as its last byte, 01. Status queries
    // leave it waiting, so the same probe can be repeated.
    client.send(ls_write_telegram(port, {0x02, 0x42}, 1));
}

// Opening the COM name fails with this errno; 0 when it opens.
int open_error(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        // A successful open leaves errno unspecified, so 0 is returned outright.
        return 0;
    }
    return errno;
}

} // namespace

TEST_F(live_brick, faults_switch_on_and_off_while_serving)
{
    auto client = open_com7();
    ASSERT_TRUE(client->is_open());
    ask_for_a_reading(*client, 0);
    const bytes ready = hex("04 00 02 0E 00 01");
    const struct {
        const char* fault;
        std::function<void(sim_brick&, bool)> set;
        bytes probe;
        bytes clean_reply;
        bytes faulty_reply;
    } faults[] = {
        {"mute replies", [](sim_brick& b, bool on) { b.set_silent(on); }, battery_telegram(), battery_reply, {}},
        {"busy sensor", [](sim_brick& b, bool on) { b.set_stay_busy(on); }, ls_status_telegram(0), ready,
         hex("04 00 02 0E 20 00")},
        {"cut replies", [](sim_brick& b, bool on) { b.set_cut_replies(on ? 3 : -1); }, battery_telegram(),
         battery_reply, hex("05 00 02")},
        {"noise", [](sim_brick& b, bool on) { b.set_stray_bytes(on ? 4 : 0); }, battery_telegram(), battery_reply,
         {}},
    };
    for (const auto& f : faults) {
        // On first, then off over the same open line, so each fault is shown to be gone before the
        // next one starts.
        for (bool on : {true, false}) {
            changed([&f, on](sim_brick& b) { f.set(b, on); });
            // 16 is more than any reply here, so the read lasts the full 300 ms and surplus bytes
            // show up: with noise 7 + 4 = 11 arrive, with cut replies 3.
            const bytes reply = exchange(*client, f.probe, 16, milliseconds(300));
            if (!on)
                EXPECT_EQ(reply, f.clean_reply) << f.fault << " off";
            else if (std::string(f.fault) == "noise")
                EXPECT_EQ(reply.size(), f.clean_reply.size() + 4) << f.fault;
            else
                EXPECT_EQ(reply, f.faulty_reply) << f.fault;
        }
    }
}

TEST_F(live_brick, muted_brick_still_carries_out_telegrams)
{
    auto client = open_com7();
    changed([](sim_brick& b) { b.set_silent(true); });
    ASSERT_TRUE(client->send(output_state_telegram(0, 70)));
    EXPECT_TRUE(exchange(*client, get_output_state_telegram(0), 27, milliseconds(300)).empty());
    // Replies must be back before the state is asked for; the power set while muted then shows
    // that the telegram was carried out.
    changed([](sim_brick& b) { b.set_silent(false); });
    const bytes state = exchange(*client, get_output_state_telegram(0), 27);
    // Stops here on a short reply, since state[6] below is not bounds-checked.
    ASSERT_EQ(state.size(), 27u);
    EXPECT_EQ(state[6], 70);
    EXPECT_GT(le32(state, 19), 0) << "the model has been driving";
}

TEST_F(live_brick, walls_move_while_serving)
{
    auto client = open_com7();
    client->send(input_mode_telegram(0));
    client->send(input_mode_telegram(1));
    // Drive a little first, so a wall is placed from where the model stands now.
    client->send(output_state_telegram(0, 70));
    std::this_thread::sleep_for(milliseconds(150));
    // Power off again, so that the distances do not shift between placing a wall and reading it.
    client->send(output_state_telegram(0, 0));
    EXPECT_LT(read_distance(*client, 0), 120);

    // Readings drop the fraction and the front one is capped: 40.6 reads 40, 17.2 reads 17, 300
    // reads 255. The back expectation has no cap, so its values stay within 255.
    const struct {
        double front, back;
    } walls[] = {{40, 25}, {40.6, 0}, {0, 255}, {300, 17.2}};
    for (const auto& w : walls) {
        changed([w](sim_brick& b) {
            b.set_front_wall(w.front);
            b.set_back_wall(w.back);
        });
        EXPECT_EQ(read_distance(*client, 0), std::min(255, static_cast<int>(w.front))) << w.front;
        EXPECT_EQ(read_distance(*client, 1), static_cast<int>(w.back)) << w.back;
    }
}

TEST_F(live_brick, hang_up_then_come_back_under_the_same_name)
{
    auto client = open_com7();
    const std::string first = link_target();
    ASSERT_TRUE(client->send(output_state_telegram(0, 70)));
    ASSERT_EQ(exchange(*client, battery_telegram(), 7), battery_reply);

    server->hang_up();
    EXPECT_FALSE(server->line_up());
    // The client notices a lost line only when a read fails, so it has to try one before
    // line_failed() can be true.
    client->receive(1, milliseconds(2000));
    EXPECT_TRUE(client->line_failed()) << "the client's device fails as when unplugged";
    EXPECT_EQ(open_error(link), ENOENT) << "the COM name leads nowhere: " << link_target();
    EXPECT_EQ(server->slave_path(), "");
    // Taken from the brick itself, as no telegram gets through while the line is down.
    const int counted_before = server->brick().block_tacho_count();
    std::this_thread::sleep_for(milliseconds(100)); // away for a while

    server->come_back();
    EXPECT_TRUE(server->line_up());
    EXPECT_NE(link_target(), first);
    EXPECT_EQ(link_target(), server->slave_path());
    // The first client still holds the dead device; only a fresh open follows the link to the new
    // one.
    auto again = open_com7();
    ASSERT_TRUE(again->is_open());
    EXPECT_EQ(exchange(*again, battery_telegram(), 7), battery_reply);
    const bytes state = exchange(*again, get_output_state_telegram(0), 27);
    ASSERT_EQ(state.size(), 27u);
    EXPECT_EQ(state[6], 70) << "the same world: the motor kept its power";
    EXPECT_GT(le32(state, 19), counted_before) << "and kept driving while the line was away";
}

TEST_F(live_brick, come_back_on_a_live_line_drops_the_old_one_at_once)
{
    auto client = open_com7();
    const std::string first = link_target();
    // No hang_up() before this: the call itself has to end the old line, which the first client's
    // failed read confirms.
    server->come_back();
    client->receive(1, milliseconds(2000));
    EXPECT_TRUE(client->line_failed());
    EXPECT_NE(link_target(), first);
    auto again = open_com7();
    EXPECT_EQ(exchange(*again, battery_telegram(), 7), battery_reply);
}

TEST_F(live_brick, stop_withdraws_the_link_also_while_hung_up)
{
    server->hang_up();
    // symlink_status looks at the link itself. Following it would report a link that leads nowhere
    // as missing, and the check after stop() would pass even with the link left behind.
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
    server->stop();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(live_server, come_back_after_the_hang_up_fault_serves_again)
{
    sim_server server(sim_options{.hangup_after = 1});
    pty_client client(server.slave_path());
    ASSERT_TRUE(client.send(battery_telegram()));
    EXPECT_EQ(client.receive(7), battery_reply);
    // The fault lets the first reply through whole; this further read waits for the hang-up behind
    // it.
    client.receive(1, milliseconds(3000));
    ASSERT_TRUE(client.line_failed());
    server.come_back();
    // The path is asked for again, because coming back gives the line a new device.
    pty_client again(server.slave_path());
    ASSERT_TRUE(again.send(battery_telegram()));
    EXPECT_EQ(again.receive(7), battery_reply);
    EXPECT_FALSE(server.brick().hung_up());
}
