// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 port calls on COM5 under Wine: each bound of a read, a far end
// that hangs up, the line settings and timeouts a port gets, and names that
// are no port.
#include "link_on_com5.h"
#include "serial_port.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using serial_port::io_status;
using steady = std::chrono::steady_clock;

class port_on_com5 : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& options = {})
    {
        sim = std::make_unique<sim_on_com5>(options);
        ASSERT_EQ(sim->failure(), "");
        handle = serial_port::open_device(sim_on_com5::port_name);
        ASSERT_NE(handle, serial_port::invalid_handle);
        serial_port::line_settings s;
        s.baud_rate = 19200;
        s.data_bits = 8;
        ASSERT_TRUE(serial_port::apply_line_settings(handle, s));
    }
    void TearDown() override
    {
        if (handle != serial_port::invalid_handle)
            serial_port::close_device(handle);
        sim.reset();
    }

    void ask_battery()
    {
        std::uint32_t written = 0;
        ASSERT_EQ(serial_port::write_bytes(handle, battery_query().data(), 4, &written), io_status::ok);
        ASSERT_EQ(written, 4u);
    }
    io_status read(const serial_port::read_limits& limits, std::uint32_t count)
    {
        received = 0xFFFF;
        return serial_port::read_bytes(handle, limits, data, count, &received);
    }

    std::unique_ptr<sim_on_com5> sim;
    serial_port::handle_type handle = serial_port::invalid_handle;
    unsigned char data[64] = {};
    std::uint32_t received = 0;
};

// What ends a read: count, first-byte bound, gap bound or total bound. The
// brick answers each battery query (7 bytes) after its delay; with two
// queries a second apart the replies come about 0.2 s after the read begins
// and again a second later. Times are seconds from the start of the read; a
// lower bound that rests on when a reply came keeps a margin.
struct limits_case {
    const char* name;
    std::vector<std::string> options;
    int queries;
    serial_port::read_limits limits;
    std::uint32_t count;
    std::uint32_t expected;
    double at_least_s;
    double below_s;
};

void PrintTo(const limits_case& c, std::ostream* os)
{
    *os << c.name;
}

class read_limits : public port_on_com5, public ::testing::WithParamInterface<limits_case> {};

TEST_P(read_limits, end_the_read_where_they_say)
{
    const auto& c = GetParam();
    start(c.options);
    for (int i = 0; i < c.queries; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        ask_battery();
    }
    const auto begin = steady::now();
    EXPECT_EQ(read(c.limits, c.count), io_status::ok);
    const double took = seconds_since(begin);
    EXPECT_EQ(received, c.expected);
    for (std::uint32_t i = 0; i < received && i < 7; ++i)
        EXPECT_EQ(data[i], battery_reply_7800()[i]) << "byte " << i;
    EXPECT_GE(took, c.at_least_s);
    EXPECT_LT(took, c.below_s);
}

const std::vector<std::string> silent = {"--silent"};
const std::vector<std::string> late = {"--delay", "3000"};
const std::vector<std::string> a_second_apart = {"--delay", "1200"};

INSTANTIATE_TEST_SUITE_P(
    serial_port, read_limits,
    ::testing::Values(limits_case{"count_reached", {}, 1, {1000, 500, 5000}, 4, 4, 0.0, 2.5},
                      limits_case{"gap_after_the_last_byte", {}, 1, {1000, 200, 5000}, 8, 7, 0.2, 4.0},
                      limits_case{"nothing_within_first_byte_bound", silent, 1, {300, 100, 3000}, 4, 0, 0.3, 2.5},
                      limits_case{"nothing_and_no_first_byte_bound", silent, 1, {0, 100, 600}, 4, 0, 0.6, 2.5},
                      limits_case{"first_byte_bound_before_a_late_reply", late, 1, {500, 200, 5000}, 8, 0, 0.5, 2.5},
                      limits_case{"total_before_a_late_reply", late, 1, {0, 200, 800}, 8, 0, 0.8, 2.5},
                      limits_case{"gap_spans_replies", a_second_apart, 2, {3000, 1600, 9000}, 63, 14, 2.6, 6.0},
                      limits_case{"gap_ends_before_the_next_reply", a_second_apart, 2, {3000, 500, 9000}, 63, 7, 0.6,
                                  6.0},
                      limits_case{"total_ends_between_replies", a_second_apart, 2, {3000, 1600, 800}, 63, 7, 0.8,
                                  6.0}),
    [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::string> hang_up_after_one = {"--hangup-after", "1"};

TEST_F(port_on_com5, hang_up_before_a_read_ends_it_lost_at_once)
{
    start(hang_up_after_one);
    ask_battery();
    ASSERT_EQ(read({2000, 200, 3000}, 7), io_status::ok);
    ASSERT_TRUE(wait_for_hang_up(handle));
    const auto begin = steady::now();
    EXPECT_EQ(read({2000, 200, 5000}, 8), io_status::lost);
    EXPECT_EQ(received, 0u);
    EXPECT_LT(seconds_since(begin), 1.5);
}

TEST_F(port_on_com5, hang_up_mid_read_ends_it_lost_with_the_count_received)
{
    start(hang_up_after_one);
    ask_battery();
    const auto begin = steady::now();
    EXPECT_EQ(read({2000, 4000, 8000}, 8), io_status::lost);
    EXPECT_EQ(received, 7u);
    EXPECT_LT(seconds_since(begin), 3.5); // the brick hangs up soon after its reply was read
}

TEST_F(port_on_com5, write_after_a_hang_up_is_lost)
{
    start(hang_up_after_one);
    ask_battery();
    ASSERT_EQ(read({2000, 200, 3000}, 7), io_status::ok);
    ASSERT_TRUE(wait_for_hang_up(handle));
    std::uint32_t written = 99;
    EXPECT_EQ(serial_port::write_bytes(handle, battery_query().data(), 4, &written), io_status::lost);
    EXPECT_EQ(written, 0u);
}

// The check reads nothing: a reply that waits stays for the next read.
TEST_F(port_on_com5, line_present_until_the_far_end_hangs_up)
{
    start(hang_up_after_one);
    ask_battery();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(serial_port::line_present(handle));
    EXPECT_EQ(read({500, 100, 1000}, 7), io_status::ok);
    EXPECT_EQ(received, 7u);
    EXPECT_TRUE(wait_for_hang_up(handle));
}

TEST_F(port_on_com5, discard_input_drops_a_reply_that_waits)
{
    start();
    ask_battery();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    serial_port::discard_input(handle);
    EXPECT_EQ(read({300, 100, 300}, 8), io_status::ok);
    EXPECT_EQ(received, 0u);
}

// Names under which there is no serial port: nothing is opened, and the
// failure says why in the user's terms.
TEST(serial_port_names, that_are_no_port_do_not_open)
{
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string plain_file = std::string(folder) + "verimo-plain-file.txt";
    const HANDLE f = CreateFileA(plain_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);

    using reason = serial_port::open_failure::reason;
    const struct {
        std::string name;
        reason why;
    } cases[] = {
        {"\\\\.\\COM9", reason::no_such_device},
        {"\\\\.\\NUL", reason::not_a_serial_device},
        {plain_file, reason::not_a_serial_device},
        {"\\\\.\\COM0", reason::no_such_device},
    };
    for (const auto& c : cases) {
        serial_port::open_failure failure;
        EXPECT_EQ(serial_port::open_device(c.name, &failure), serial_port::invalid_handle) << c.name;
        EXPECT_EQ(failure.why, c.why) << c.name;
        EXPECT_EQ(failure.path, c.name);
    }
    EXPECT_EQ(serial_port::open_device(""), serial_port::invalid_handle);
    DeleteFileA(plain_file.c_str());
}

} // namespace
