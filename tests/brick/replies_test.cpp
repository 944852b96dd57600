// SPDX-License-Identifier: GPL-3.0-or-later
// How the devices decode the brick's replies, how they poll a busy sensor, and
// how they stand up to short, missing and late replies.
#include "brick.h"
#include "drive_motor.h"
#include "link_on_peer.h"
#include "stop_behind_count.h"
#include "ultrasonic_sensor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>

namespace {

using bytes = scripted_peer::bytes;
using steady = std::chrono::steady_clock;

int battery(serial_link* l)
{
    return brick(l).battery_millivolts();
}

int position(serial_link* l)
{
    return drive_motor(0, l).position();
}

int count_then_stop(serial_link* l)
{
    drive_motor m(0, l);
    return position_then_stop(m);
}

// One field of a device after one query of it.
template <class Device>
std::function<int(serial_link*)> field_after(int (Device::*query)(), int Device::*field)
{
    return [=](serial_link* l) {
        Device d(0, l);
        (d.*query)();
        return d.*field;
    };
}

const auto run_state = field_after(&drive_motor::get_output_state, &drive_motor::run_state);
const auto tacho_limit = field_after(&drive_motor::get_output_state, &drive_motor::tacho_limit);
const auto tacho_count = field_after(&drive_motor::get_output_state, &drive_motor::tacho_count);
const auto status = field_after(&lowspeed_sensor::ls_status, &lowspeed_sensor::status);
const auto bytes_ready = field_after(&lowspeed_sensor::ls_status, &lowspeed_sensor::bytes_ready);

int distance(serial_link* l)
{
    return ultrasonic_sensor(0, l).read_distance();
}

// A count of the motor's own, then a reading with the count riding on it:
// what the reading gave, or the count after it.
int riding(serial_link* l, bool want_count)
{
    drive_motor m(0, l);
    m.position();
    int count = 0;
    int distance = 0;
    ultrasonic_sensor(0, l).fetch_distance(
        distance, {[&] { m.ask_output_state_behind(); }, [&](std::optional<int>) { count = m.take_position(); }});
    return want_count ? count : distance;
}

int distance_with_a_count_riding(serial_link* l)
{
    return riding(l, false);
}

int count_riding_on_a_distance(serial_link* l)
{
    return riding(l, true);
}

struct decode_case {
    const char* name;
    std::vector<bytes> replies;
    std::function<int(serial_link*)> decode;
    int expected;
};

void PrintTo(const decode_case& c, std::ostream* os)
{
    *os << c.name;
}

// The case's replies queued at the peer, then what the device decodes.
class replies_decoded : public link_on_peer, public ::testing::WithParamInterface<decode_case> {
protected:
    int decode_queued_replies()
    {
        for (const auto& r : GetParam().replies)
            peer.queue(r);
        return GetParam().decode(&link);
    }
};

class decoding : public replies_decoded {};

TEST_P(decoding, reads_each_field_with_its_sign)
{
    EXPECT_EQ(decode_queued_replies(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    devices, decoding,
    ::testing::Values(
        decode_case{"battery_7728", {battery_reply(0x30, 0x1E)}, battery, 7728},
        decode_case{"battery_high_byte_signed", {battery_reply(0x00, 0x80)}, battery, -32768},
        decode_case{"battery_low_byte_unsigned", {battery_reply(0xFF, 0x7F)}, battery, 32767},
        decode_case{"position_10000", {output_state_reply({{19, 0x10}, {20, 0x27}})}, position, 10000},
        decode_case{"position_minus_1", {output_state_reply({{19, 0xFF}, {20, 0xFF}, {21, 0xFF}, {22, 0xFF}})},
                    position, -1},
        decode_case{"position_int_min", {output_state_reply({{22, 0x80}})}, position, INT_MIN},
        decode_case{"position_then_stop_10000", {output_state_reply({{19, 0x10}, {20, 0x27}})}, count_then_stop,
                    10000},
        decode_case{"run_state_signed_byte", {output_state_reply({{10, 0xFF}})}, run_state, -1},
        decode_case{"tacho_limit", {output_state_reply({{11, 0x01}, {12, 0x02}, {13, 0x03}, {14, 0x04}})},
                    tacho_limit, 0x04030201},
        decode_case{"tacho_count", {output_state_reply({{15, 0xFE}, {16, 0xFF}, {17, 0xFF}, {18, 0xFF}})},
                    tacho_count, -2},
        decode_case{"status_unsigned", {status_reply(0xC8)}, status, 200},
        decode_case{"bytes_ready_signed", {status_reply(0x00, 0xFF)}, bytes_ready, -1},
        decode_case{"reading_255_not_minus_1", {status_reply(0x00), status_reply(0x00), ls_read_reply(0xFF)}, distance, 255},
        decode_case{"distance_with_a_count_riding",
                    {output_state_reply({}), status_reply(0), status_reply(0), ls_read_reply(42),
                     output_state_reply({{19, 0x10}, {20, 0x27}})},
                    distance_with_a_count_riding, 42},
        decode_case{"count_riding_on_a_distance",
                    {output_state_reply({}), status_reply(0), status_reply(0), ls_read_reply(42),
                     output_state_reply({{19, 0x10}, {20, 0x27}})},
                    count_riding_on_a_distance, 10000},
        // Input cannot be dropped between the two replies; noise after the
        // distance, even one that begins like the count's frame, is skipped.
        decode_case{"count_riding_behind_noise",
                    {output_state_reply({}), status_reply(0), status_reply(0),
                     joined(ls_read_reply(42), {0x19, 0x00, 0xFF, 0x19, 0x19, 0x00, 0x02}),
                     output_state_reply({{19, 0x10}, {20, 0x27}})},
                    count_riding_on_a_distance, 10000}),
    [](const auto& info) { return std::string(info.param.name); });

struct polling_case {
    const char* name;
    std::vector<unsigned char> statuses;
    std::size_t status_queries;
};

void PrintTo(const polling_case& c, std::ostream* os)
{
    *os << c.name;
}

class busy_polling : public link_on_peer, public ::testing::WithParamInterface<polling_case> {};

// Both busy codes keep the polling going; any other status ends it. The case's
// statuses answer the polling for the distance register, after one that finds
// the measurement done.
TEST_P(busy_polling, polls_until_a_status_is_neither_busy_code)
{
    const auto& c = GetParam();
    peer.queue(status_reply(0x00));
    for (unsigned char s : c.statuses)
        peer.queue(status_reply(s));
    peer.queue(ls_read_reply(42));

    EXPECT_EQ(ultrasonic_sensor(1, &link).read_distance(), 42);

    std::size_t queries = 0;
    for (const auto& t : peer.transcript())
        queries += t[3] == 0x0E;
    EXPECT_EQ(queries, 1 + c.status_queries);
    EXPECT_EQ(peer.transcript().back(), (bytes{0x03, 0x00, 0x00, 0x10, 0x01}));
}

INSTANTIATE_TEST_SUITE_P(devices, busy_polling,
                         ::testing::Values(polling_case{"ready_at_once", {0x00}, 1},
                                           polling_case{"pending_then_busy_then_ready", {0x20, 0xE0, 0x20, 0x00}, 4},
                                           polling_case{"other_codes_end_it", {0x40}, 1},
                                           polling_case{"error_code_ends_it", {0xDD}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each reads twice on one device: a good reply, then the bad one.
int second_battery(serial_link* l)
{
    brick b(l);
    b.battery_millivolts();
    return b.battery_millivolts();
}

int second_position(serial_link* l)
{
    drive_motor m(0, l);
    m.position();
    return m.position();
}

int position_then_stop_after_position(serial_link* l)
{
    drive_motor m(0, l);
    m.position();
    return position_then_stop(m);
}

int second_distance(serial_link* l)
{
    ultrasonic_sensor s(0, l);
    s.read_distance();
    return s.read_distance();
}

int status_after_second_query(serial_link* l)
{
    lowspeed_sensor s(0, l);
    s.ls_status();
    s.ls_status();
    return s.status;
}

const bytes good_battery = battery_reply(0x30, 0x1E);
const bytes good_output_state = output_state_reply({{19, 0x10}, {20, 0x27}});
const std::vector<bytes> good_distance = {status_reply(0x00), status_reply(0x00), ls_read_reply(42)};

std::vector<bytes> after_good_distance(std::initializer_list<bytes> more)
{
    std::vector<bytes> r = good_distance;
    r.insert(r.end(), more);
    return r;
}

class no_old_bytes : public replies_decoded {};

// A missing or short reply yields nothing new: the battery and a distance
// read 0, the position and a status keep their last good values. None is
// decoded from bytes an earlier reply left in reply_buffer.
TEST_P(no_old_bytes, missing_or_short_reply_yields_no_new_value)
{
    EXPECT_EQ(decode_queued_replies(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    devices, no_old_bytes,
    ::testing::Values(
        decode_case{"battery_missing", {good_battery, {}}, second_battery, 0},
        decode_case{"battery_cut", {good_battery, cut_to(battery_reply(0x31, 0x1E), 6)}, second_battery, 0},
        decode_case{"battery_whole_but_too_short", {good_battery, {0x03, 0x00, 0x02, 0x0B, 0x00}}, second_battery, 0},
        // A whole frame that answers another command is no answer.
        decode_case{"battery_answered_for_another_command", {good_battery, reply_of(7, 0x0E, {{5, 0x31}, {6, 0x1E}})},
                    second_battery, 0},
        decode_case{"battery_answered_by_a_frame_that_is_no_reply",
                    {good_battery, reply_of(7, 0x0B, {{2, 0x00}, {5, 0x31}, {6, 0x1E}})}, second_battery, 0},
        decode_case{"position_answered_for_another_command", {good_output_state, reply_of(27, 0x10, {{19, 0x99}})},
                    second_position, 10000},
        decode_case{"distance_read_answered_for_another_command",
                    after_good_distance({status_reply(0), status_reply(0), reply_of(22, 0x06, {{5, 1}, {6, 99}})}),
                    second_distance, 0},
        decode_case{"status_answered_for_another_command", {status_reply(0xC8), reply_of(6, 0x10, {{4, 0x20}})},
                    status_after_second_query, 200},
        // The read's reply missing: the count's reply, sent at once behind it,
        // is neither read as the distance nor decoded as the count.
        decode_case{"riding_distance_when_the_read_reply_is_missing",
                    {good_output_state, status_reply(0), status_reply(0), {}, output_state_reply({{19, 0x99}})},
                    distance_with_a_count_riding, 0},
        decode_case{"riding_count_when_the_read_reply_is_missing",
                    {good_output_state, status_reply(0), status_reply(0), {}, output_state_reply({{19, 0x99}})},
                    count_riding_on_a_distance, 10000},
        decode_case{"riding_count_missing", {good_output_state, status_reply(0), status_reply(0), ls_read_reply(42), {}},
                    count_riding_on_a_distance, 10000},
        decode_case{"position_missing", {good_output_state, {}}, second_position, 10000},
        decode_case{"position_cut", {good_output_state, cut_to(output_state_reply({{19, 0x99}}), 23)},
                    second_position, 10000},
        decode_case{"position_then_stop_missing", {good_output_state, {}}, position_then_stop_after_position,
                    10000},
        decode_case{"position_longer_than_the_read",
                    {good_output_state, output_state_reply({{0, 0x30}, {19, 0x99}})}, second_position, 10000},
        decode_case{"distance_read_missing", after_good_distance({status_reply(0), status_reply(0), {}}),
                    second_distance, 0},
        decode_case{"distance_read_cut",
                    after_good_distance({status_reply(0), status_reply(0), cut_to(ls_read_reply(99), 7)}),
                    second_distance, 0},
        decode_case{"distance_status_missing", after_good_distance({{}}), second_distance, 0},
        decode_case{"status_missing", {status_reply(0xC8), {}}, status_after_second_query, 200},
        decode_case{"status_cut", {status_reply(0xC8), cut_to(status_reply(0x20), 5)}, status_after_second_query,
                    200}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply that comes after its read has ended is dropped, not taken as the
// start of the next reply.
TEST_F(link_on_peer, late_reply_does_not_shift_the_next_one)
{
    link.close();
    open_link(50); // a battery read gives up after 450 ms
    wake_line();
    peer.queue({battery_reply(0x30, 0x1E), 800});
    peer.queue(battery_reply(0x40, 0x1F));
    brick b(&link);

    EXPECT_EQ(b.battery_millivolts(), 0);
    ASSERT_TRUE(peer.wait_for_answers(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(b.battery_millivolts(), 0x1F40);
}

// The last status said busy and then the brick fell silent: reply_buffer keeps
// saying busy, yet the reading ends.
TEST_F(link_on_peer, polling_ends_when_the_brick_falls_silent_while_busy)
{
    peer.queue(status_reply(0x20));
    const auto start = steady::now();
    EXPECT_EQ(ultrasonic_sensor(0, &link).read_distance(), 0);
    EXPECT_LT(steady::now() - start, std::chrono::seconds(10));
}

} // namespace
