// SPDX-License-Identifier: GPL-3.0-or-later
// The verimo-sim program end to end: it publishes its pty as a COM name,
// serves the brick there, and removes the link when told to end.
#include "pty_client.h"
#include "sim_process.h"
#include "sim_test_support.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace sim_test;
using std::chrono::milliseconds;

namespace {

// A config home of its own, so the user's ports are never touched.
class verimo_sim_program : public testing::Test {
protected:
    // The directory under the test's own home in which port links are published; COM7 appears
    // there in lower case as com7.
    std::string ports() const { return home.path() + "/verimo/ports"; }
    std::string com7() const { return ports() + "/com7"; }

    // Waits until the link points at a pseudo-terminal; its target, or "".
    std::string wait_for_link() const
    {
        // At most 250 rounds of 20 ms, about 5 seconds. The target is checked and not just the
        // link's presence, because a test may have put another link there beforehand, and that one
        // must not end the wait.
        for (int i = 0; i < 250; ++i) {
            std::error_code ec;
            const fs::path target = fs::read_symlink(com7(), ec);
            if (!ec && target.string().rfind("/dev/pts/", 0) == 0)
                return target.string();
            std::this_thread::sleep_for(milliseconds(20));
        }
        return "";
    }
    // symlink_status looks at the link itself. Following it would report a link left behind by an
    // ended process as missing, since its pseudo-terminal is gone.
    bool link_exists() const { return fs::exists(fs::symlink_status(com7())); }

    temp_dir home;
};

} // namespace

// Runs the program twice in the same home, once for each signal, so the second run also shows that
// the name can be published again after the first.
TEST_F(verimo_sim_program, serves_on_the_published_port_until_a_signal)
{
    for (int sig : {SIGTERM, SIGINT}) {
        sim_process sim(home.path(), {"--port", "COM7", "--battery", "7000"});
        const std::string pty = wait_for_link();
        ASSERT_NE(pty, "") << "signal " << sig;
        {
            // The client lives in a block of its own, so it is gone before the signal is sent.
            pty_client client(com7());
            ASSERT_TRUE(client.is_open());
            ASSERT_TRUE(client.send(battery_telegram()));
            // 7000 is 0x1B58, sent low byte first as 58 1B.
            EXPECT_EQ(client.receive(7), hex("05 00 02 0B 00 58 1B"));
        }
        sim.signal(sig);
        EXPECT_EQ(sim.wait_exit(), 0) << "signal " << sig;
        EXPECT_FALSE(link_exists()) << "signal " << sig;
        const std::string out = sim.out();
        EXPECT_NE(out.find(pty), std::string::npos) << out;
        EXPECT_NE(out.find("COM7"), std::string::npos) << out;
    }
}

// The libraries a running process has mapped, one path a line.
std::string mapped_libraries(pid_t pid)
{
    // If the file can't be read, the result is an empty string, which a search for an absent
    // library would take as success. The headless test therefore looks for libc.so first.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

TEST_F(verimo_sim_program, headless_it_loads_no_window_toolkit)
{
    sim_process sim(home.path(), {"--port", "COM7", "--line-rate", "19200"});
    ASSERT_NE(wait_for_link(), "");
    // Read once the link is up, when the program has started, and while it still runs, since the
    // maps go away with the process.
    const std::string maps = mapped_libraries(sim.pid());
    EXPECT_NE(maps.find("libc.so"), std::string::npos) << "the maps were read";
    EXPECT_EQ(maps.find("libQt"), std::string::npos) << maps;
}

TEST_F(verimo_sim_program, with_view_it_serves_and_shows_the_window)
{
    sim_process sim(home.path(), {"--view", "--port", "COM7", "--battery", "-500"});
    ASSERT_NE(wait_for_link(), "") << sim.err();
    {
        pty_client client(com7());
        ASSERT_TRUE(client.send(battery_telegram()));
        // -500 as a signed 16-bit number is 0xFE0C, sent as 0C FE.
        EXPECT_EQ(client.receive(7), hex("05 00 02 0B 00 0C FE"));
    }
    EXPECT_NE(mapped_libraries(sim.pid()).find("libQt6Widgets"), std::string::npos);
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait_exit(), 0) << sim.err();
    EXPECT_FALSE(link_exists());
}

// /dev/null exists, so the link is live and belongs to something else. The program must end with
// 1, name the link in its error and leave it pointing where it did.
TEST_F(verimo_sim_program, refuses_a_link_to_a_device_that_exists)
{
    fs::create_directories(ports());
    fs::create_symlink("/dev/null", com7());
    sim_process sim(home.path(), {"--port", "COM7"});
    EXPECT_EQ(sim.wait_exit(), 1);
    EXPECT_NE(sim.err().find("com7"), std::string::npos);
    EXPECT_EQ(fs::read_symlink(com7()), "/dev/null");
}

// The target in the temporary home is not created, so the link leads nowhere and its name may be
// taken over.
TEST_F(verimo_sim_program, replaces_a_dangling_link)
{
    fs::create_directories(ports());
    fs::create_symlink(home.path() + "/gone", com7());
    sim_process sim(home.path(), {"--port", "COM7"});
    EXPECT_NE(wait_for_link(), "");
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait_exit(), 0);
    EXPECT_FALSE(link_exists());
}

TEST_F(verimo_sim_program, writes_the_transcript_file)
{
    const std::string file = home.path() + "/transcript.txt";
    // The port is given here as --port=COM7, the other tests use two separate arguments; both
    // forms must work.
    sim_process sim(home.path(), {"--port=COM7", "--transcript", file});
    ASSERT_NE(wait_for_link(), "");
    {
        pty_client client(com7());
        ASSERT_TRUE(client.send(battery_telegram()));
        EXPECT_EQ(client.receive(7).size(), 7u);
    }
    // The transcript is read only after the program has ended, so it no longer writes to the file.
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.wait_exit(), 0);
    std::ifstream in(file);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(line.find("ms  02 00 00 0B"), std::string::npos) << line;
}

TEST_F(verimo_sim_program, bad_options_end_with_code_2)
{
    // A value out of range, an unknown option, a port name that is refused and an option without
    // its value. Each error must name the option, which is the first argument.
    const std::vector<std::vector<std::string>> cases = {
        {"--front-port", "9"}, {"--nope"}, {"--port", "COM0"}, {"--delay"}};
    for (const auto& args : cases) {
        sim_process sim(home.path(), args);
        EXPECT_EQ(sim.wait_exit(), 2) << args.front();
        const std::string err = sim.err();
        EXPECT_EQ(err.rfind("verimo-sim: ", 0), 0u) << err;
        EXPECT_NE(err.find(args.front()), std::string::npos) << err;
    }
    // Not even the directory was made: the options are judged before anything is published.
    EXPECT_FALSE(fs::exists(ports()));
}

// Asking for help is no error, so the text is expected on standard output with exit code 0.
TEST_F(verimo_sim_program, help_lists_the_options)
{
    sim_process sim(home.path(), {"--help"});
    EXPECT_EQ(sim.wait_exit(), 0);
    EXPECT_NE(sim.out().find("--hangup-after"), std::string::npos);
}
