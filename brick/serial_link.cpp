// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link: timeouts, line settings, the transmit area, the copy of
// every reply into reply_buffer, and what is known of the line: hung up, or
// silent for the request being served. The port itself is reached through serial_port.
#include "serial_link.h"

#include "last_resort_stop.h"
#include "port_clock.h"

#include <algorithm>
#include <cstring>

namespace {

using serial_port::io_status;

constexpr int transmit_area_size = sizeof(serial_link::transmit_area);
// The bytes read and the zero written after them must fit reply_buffer.
constexpr int largest_read = reply_buffer_size - 1;

void put_error_text()
{
    std::memcpy(reply_buffer, "error", 6);
}

std::uint32_t clamped_count(int count)
{
    return static_cast<std::uint32_t>(std::clamp(count, 0, largest_read));
}

std::uint32_t ms_since(std::chrono::steady_clock::time_point start)
{
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(serial_port::now() - start).count();
    return static_cast<std::uint32_t>(std::max<std::int64_t>(spent, 0));
}

bool wants_reply(const unsigned char* telegram, int count)
{
    return count > 3 && telegram[2] == static_cast<unsigned char>(telegram_kind::reply_wanted);
}

// A reply cut short by the line fills its announced length with the first
// bytes of the reply behind it: the frame holds that reply's start (a length
// below 256, the reply mark, its command code) after its own.
bool holds_start_of_reply_to(const reply& got, unsigned char code)
{
    constexpr std::uint32_t own_head = 4;
    for (std::uint32_t p = own_head; p + 3 < got.count; ++p)
        if (got.bytes[p] >= own_head - length_prefix_size + 1 && got.bytes[p + 1] == 0
            && got.bytes[p + 2] == reply_marker && got.bytes[p + 3] == code)
            return true;
    return false;
}

} // namespace

bool serial_link::usable_here() const
{
    if (policy_ && policy_->connection != exchange_policy::any_connection && policy_->connection != opens_)
        return false;
    return usable();
}

int serial_link::open(const char* port_name)
{
    return open(port_name, 200, 8, 19200, 0);
}

int serial_link::open(const char* port_name, int timeout_ms, std::uint8_t data_bits, int baud_rate,
                      std::uint8_t parity)
{
    handle = serial_port::open_device(port_name ? port_name : "", &last_open_failure_);
    if (handle == serial_port::invalid_handle)
        return 0;
    lost_ = false;
    open_ = true;
    ++opens_;
    last_resort_stop::use_port(handle);
    wake_.reset();
    // No reply given up on another connection can come on this one.
    awaited_.clear();
    given_up_ = 0;
    given_up_until_ = {};

    // Only these three are ever set; the rest of the record keeps its zeros:
    // one stop bit, no flow control.
    line_settings.data_bits = data_bits;
    line_settings.baud_rate = static_cast<std::uint32_t>(baud_rate);
    line_settings.parity = parity;

    const auto t = static_cast<std::uint32_t>(timeout_ms);
    timeouts.read_interval = t;
    timeouts.read_total_multiplier = t;
    timeouts.read_total_constant = t;

    // A port that refuses a setting still counts as opened.
    serial_port::apply_timeouts(handle, timeouts);
    serial_port::apply_line_settings(handle, line_settings);
    return 1;
}

int serial_link::write(const unsigned char* bytes, int count)
{
    if (!usable_here() || count < 1 || count > transmit_area_size)
        return 0;
    std::memcpy(transmit_area, bytes, static_cast<std::size_t>(count));
    std::uint32_t written = 0;
    wake_.note_telegram_out(serial_port::now());
    ++telegrams_written_;
    if (wants_reply(transmit_area, count))
        awaited_.push_back({telegrams_written_, transmit_area[3]});
    const auto status =
        serial_port::write_bytes(handle, transmit_area, static_cast<std::uint32_t>(count), &written);
    if (status == io_status::lost)
        lost_ = true;
    byte_count = written;
    return status == io_status::ok ? 1 : 0;
}

// Up to count bytes; the whole read ends by the total bound, and once the
// first byte is in, on a gap between two bytes.
unsigned char* serial_link::read(int count)
{
    const std::uint32_t asked = begin_read(count);
    next_awaited();
    if (asked == 0) {
        take_reply(io_status::failed, 0);
        return reply_buffer;
    }

    const std::uint32_t total = total_ms(asked);
    std::uint32_t received = 0;
    const auto status =
        read_port({total, timeouts.read_interval, total}, transmit_area, asked, &received);
    take_reply(status, received);
    return reply_buffer;
}

reply serial_link::read_reply(int count)
{
    return read_whole_reply(count, nullptr);
}

reply serial_link::read_reply_starting(int count, const reply_frame_start& start)
{
    return read_whole_reply(count, &start);
}

// A reply that failed or never came is the empty value: nothing received, not whole.
reply serial_link::read_whole_reply(int count, const reply_frame_start* start)
{
    const std::uint32_t asked = begin_read(count);
    const awaited_reply answering = next_awaited();
    if (asked == 0) {
        take_reply(io_status::failed, 0);
        return {};
    }
    if (given_up_here() || asked_to_stop_waiting()) {
        note_reply_given_up();
        return {};
    }

    std::uint32_t received = 0;
    const bool was_waking = wake_.waking();
    const auto began = serial_port::now();
    const auto status = read_frame(asked, start, &received);
    // A click's budget is for an awake line: the wait for a waking line is not its own.
    if (was_waking)
        excuse_wait(serial_port::now() - began);
    take_reply(status, received);
    reply got = status == io_status::ok ? reply::received(transmit_area, received) : reply{};
    // A telegram written behind this one wants its reply right after this one.
    if (got.whole && !awaited_.empty() && holds_start_of_reply_to(got, awaited_.front().code))
        got.whole = false;
    if (received == 0) {
        note_reply_given_up();
        if (status == io_status::ok && !asked_to_stop_waiting() && answering.telegram > unanswered_through_)
            unanswered_through_ = answering.telegram;
    } else
        note_reply_read(answering, got);
    // A reply cut short costs a gap timeout as a missing one costs the start
    // bound: either way the brick cannot be counted on for the rest of the request.
    if (status == io_status::ok && !got.whole)
        heard_silence();
    return got;
}

// Clears what the last read left; the count to read, or 0 when the read
// fails at once (nothing open, the line lost, a count below 1).
std::uint32_t serial_link::begin_read(int count)
{
    byte_count = 0;
    reply_buffer[0] = 0;
    return usable_here() ? clamped_count(count) : 0;
}

// The two length bytes first (or the frame's start when one is awaited), the
// reply's start bounded as the line allows; then the rest of the frame, at
// most count in all.
io_status serial_link::read_frame(std::uint32_t count, const reply_frame_start* frame, std::uint32_t* received)
{
    const auto start = serial_port::now();
    // A click's budget cuts the wait for an awake line's reply, never a waking line's.
    const std::uint32_t start_bound =
        wake_.waking() ? reply_start_bound_ms() : std::min(reply_start_bound_ms(), start_bound_here());
    // A waking line's late start does not eat into the time the reply's bytes get.
    const auto awake_bound = static_cast<std::uint32_t>(reply_start_timeout.count());
    const std::uint32_t bytes_total = total_ms(count);
    const std::uint32_t total = bytes_total == 0 ? 0 : bytes_total + (start_bound - std::min(start_bound, awake_bound));
    const std::uint32_t first_byte = total == 0 ? start_bound : std::min(start_bound, total);
    const std::uint32_t head = std::min(frame ? static_cast<std::uint32_t>(frame->size()) : length_prefix_size, count);
    auto status = frame ? find_frame_start(*frame, head, start + std::chrono::milliseconds(first_byte), received)
                        : read_first_bytes({first_byte, timeouts.read_interval, total}, transmit_area, head, received);
    if (status != io_status::ok || *received < head)
        return status;

    const std::uint32_t end = std::min(announced_frame_size(transmit_area), count);
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(serial_port::now() - start).count();
    if (end <= *received || (total != 0 && spent >= total))
        return status;
    // The gap since the last length byte has barely begun; the total goes on.
    const std::uint32_t left = total == 0 ? 0 : total - static_cast<std::uint32_t>(spent);
    std::uint32_t more = 0;
    status = read_port({timeouts.read_interval, timeouts.read_interval, left},
                                     transmit_area + *received, end - *received, &more);
    *received += more;
    return status;
}

// Byte by byte until the frame's first head bytes are in transmit_area, all
// of them by until. What came before them is dropped, keeping the newest
// bytes that may still begin the frame.
io_status serial_link::find_frame_start(const reply_frame_start& start, std::uint32_t head, std::chrono::steady_clock::time_point until,
                                        std::uint32_t* received)
{
    *received = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - serial_port::now()).count();
        if (left <= 0 || asked_to_stop_waiting())
            return io_status::ok;
        auto left_ms = static_cast<std::uint32_t>(left);
        if (may_be_asked_to_give_way())
            left_ms = std::min(left_ms, static_cast<std::uint32_t>(wait_slice.count()));
        unsigned char byte = 0;
        std::uint32_t got = 0;
        const auto status = read_port({left_ms, 0, left_ms}, &byte, 1, &got);
        if (status != io_status::ok)
            return status;
        // A slice that ended empty: the wait goes on until the bound.
        if (got == 0)
            continue;
        transmit_area[(*received)++] = byte;
        while (*received > 0 && !std::equal(transmit_area, transmit_area + *received, start.begin()))
            std::memmove(transmit_area, transmit_area + 1, --*received);
        if (*received == head)
            return io_status::ok;
    }
}

// The bytes received into reply_buffer with a zero after them; "error" for a
// failed call, whose bytes are not a reply.
void serial_link::take_reply(io_status status, std::uint32_t received)
{
    if (status == io_status::lost)
        lost_ = true;
    if (status != io_status::ok) {
        byte_count = 0;
        put_error_text();
        return;
    }
    byte_count = received;
    std::memcpy(reply_buffer, transmit_area, received);
    reply_buffer[received] = 0;
}

int serial_link::close()
{
    if (!is_open())
        return 0;
    // The last stop written must leave the device before the port goes.
    last_resort_stop::use_port(serial_port::invalid_handle);
    serial_port::drain_output(handle, last_resort_stop::drain_bound_ms);
    serial_port::close_device(handle);
    handle = serial_port::invalid_handle;
    open_ = false;
    return 1;
}

bool serial_link::is_open() const
{
    return open_;
}

bool serial_link::watch()
{
    if (usable() && !serial_port::line_present(handle))
        lost_ = true;
    return !lost_;
}

void serial_link::discard_input()
{
    if (!usable())
        return;
    drain_given_up_replies();
    serial_port::discard_input(handle);
}

// A reply given up on may still come, the brick answering every telegram in
// order: it would begin before the reply to a telegram written now, and be
// read as that one's. A request that gave up on its own replies, or was asked
// to give way, leaves them to the next one that waits.
void serial_link::drain_given_up_replies()
{
    // A reply wanted by a telegram whose read never came is given up on too.
    for (; !awaited_.empty(); awaited_.pop_front())
        note_reply_given_up();
    const bool was_waking = wake_.waking();
    const auto began = serial_port::now();
    while (given_up_ > 0 && !given_up_here() && !asked_to_stop_waiting()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(given_up_until_ - serial_port::now());
        if (left.count() <= 0)
            break;
        std::uint32_t received = 0;
        const auto status = read_first_bytes({static_cast<std::uint32_t>(left.count()), timeouts.read_interval, 0},
                                             transmit_area, length_prefix_size, &received);
        if (status == io_status::lost)
            lost_ = true;
        if (status != io_status::ok || received < length_prefix_size)
            break;
        const std::uint32_t size = std::min<std::uint32_t>(announced_frame_size(transmit_area), largest_read);
        std::uint32_t more = 0;
        if (size > received)
            read_port({timeouts.read_interval, timeouts.read_interval, total_ms(size)}, transmit_area + received,
                      size - received, &more);
        --given_up_;
    }
    if (!given_up_here() && !asked_to_stop_waiting())
        given_up_ = 0;
    if (was_waking)
        excuse_wait(serial_port::now() - began);
}

serial_link::awaited_reply serial_link::next_awaited()
{
    if (awaited_.empty())
        return {};
    const awaited_reply next = awaited_.front();
    awaited_.pop_front();
    return next;
}

// Only a reply read while no given-up one may still come in front of it is
// known to answer the telegram it was read for.
void serial_link::note_reply_read(const awaited_reply& answering, const reply& got)
{
    constexpr int command_offset = 3;
    if (got.whole && given_up_ == 0 && answering.telegram != 0 && got.bytes[command_offset] == answering.code
        && answering.telegram > answered_through_)
        answered_through_ = answering.telegram;
}

void serial_link::note_reply_given_up()
{
    ++given_up_;
    given_up_until_ = std::max(given_up_until_, serial_port::now() + std::chrono::milliseconds(reply_start_bound_ms()));
}

bool serial_link::asked_to_stop_waiting() const
{
    return policy_ && policy_->asked_to_give_way();
}

bool serial_link::may_be_asked_to_give_way() const
{
    return policy_ && policy_->give_way;
}

io_status serial_link::read_first_bytes(const serial_port::read_limits& limits, unsigned char* data,
                                        std::uint32_t count, std::uint32_t* received)
{
    const std::uint32_t slice = static_cast<std::uint32_t>(wait_slice.count());
    if (!may_be_asked_to_give_way() || limits.first_byte_ms <= slice || count == 0)
        return read_port(limits, data, count, received);
    *received = 0;
    const auto start = serial_port::now();
    for (;;) {
        const std::uint32_t spent = ms_since(start);
        if (asked_to_stop_waiting() || spent >= limits.first_byte_ms)
            return io_status::ok;
        const std::uint32_t wait = std::min(slice, limits.first_byte_ms - spent);
        const auto status = read_port({wait, 0, wait}, data, 1, received);
        if (status != io_status::ok)
            return status;
        if (*received == 1)
            break;
    }
    if (count == 1)
        return io_status::ok;
    // The first byte is in: the rest as the limits allow, the gap counted from it.
    const std::uint32_t spent = ms_since(start);
    const std::uint32_t total_left =
        limits.total_ms == 0 ? 0 : (limits.total_ms > spent ? limits.total_ms - spent : 1);
    const std::uint32_t gap = limits.gap_ms != 0 ? limits.gap_ms : std::max<std::uint32_t>(total_left, 1);
    std::uint32_t more = 0;
    const auto status = read_port({gap, limits.gap_ms, total_left}, data + 1, count - 1, &more);
    *received += more;
    return status;
}

bool serial_link::usable() const
{
    return is_open() && !lost_;
}

io_status serial_link::read_port(const serial_port::read_limits& limits, unsigned char* data, std::uint32_t count,
                                 std::uint32_t* received)
{
    const auto status = serial_port::read_bytes(handle, limits, data, count, received);
    wake_.note_reply_in(serial_port::now(), *received);
    return status;
}

std::uint32_t serial_link::reply_start_bound_ms() const
{
    return static_cast<std::uint32_t>(wake_.start_bound(serial_port::now()).count());
}

std::uint32_t serial_link::total_ms(std::uint32_t count) const
{
    return timeouts.read_total_multiplier * count + timeouts.read_total_constant;
}

bool serial_link::given_up_here() const
{
    return policy_ && policy_->given_up(serial_port::now());
}

// A policy without a bound bounds nothing and is excused nothing.
std::uint32_t serial_link::start_bound_here() const
{
    auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(reply_start_timeout);
    if (policy_ && policy_->bounded())
        bound = std::min(bound, std::chrono::ceil<std::chrono::milliseconds>(policy_->deadline - serial_port::now()));
    return static_cast<std::uint32_t>(std::max<std::int64_t>(bound.count(), 1));
}

void serial_link::excuse_wait(std::chrono::steady_clock::duration waited)
{
    waking_waited_ += waited;
    if (!policy_)
        return;
    policy_->waking_waited += waited;
    if (policy_->bounded())
        policy_->deadline += waited;
}

void serial_link::heard_silence()
{
    if (policy_)
        policy_->silent = true;
}
