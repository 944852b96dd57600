// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted line behind serial_port.h and port_clock.h. The brick's answer
// to each telegram comes from the fuzz input: a control byte (how many chunks;
// whether the line then hangs up or the write itself fails), then per chunk a
// delay and the bytes. Bytes queue on the line in order and stay until read or
// dropped, so a late answer meets the next telegram as it would on a wire.
#include "scripted_port.h"

#include "fuzz_check.h"
#include "line_wake.h"
#include "port_clock.h"
#include "read_deadline.h"
#include "serial_link.h"
#include "serial_port.h"

#include <deque>
#include <optional>
#include <utility>

namespace {

using scripted_port::bytes;
using scripted_port::clock;
using std::chrono::milliseconds;

constexpr serial_port::handle_type the_handle = 5;
// The size comes from the link's own member, so the checks below follow it if the area changes.
constexpr int transmit_area_size = sizeof(serial_link::transmit_area);
// Replies are read into the same area, and the last byte of it is never handed to a read.
constexpr int largest_read = transmit_area_size - 1;

// One byte on its way. Along the pending queue the times never go down, so looking at the front is
// enough to know what comes next.
struct arriving {
    clock::time_point at;
    std::uint8_t byte;
};

// then_hang_up is still a successful write; lost and failed report 0 bytes written and queue no
// answer.
enum class write_event { answered, then_hang_up, lost, failed };

// Everything a run changes lives here, so assigning a fresh value in start and finish is a full
// reset. The input and the link are only borrowed.
struct line_state {
    fuzz_input* input = nullptr;
    const serial_link* link = nullptr;
    clock::time_point t;
    std::deque<arriving> pending;
    std::optional<clock::time_point> hang_up_at;
    bool open = false;
    bool refuse_open = false;
    std::vector<scripted_port::exchange> exchanges;
    // The telegram whose reply the reads take now.
    std::size_t replying = 0;
    bytes delivered;
    // When the line is awake, by what this line carried.
    line_wake wake;
    std::size_t opens = 0;
    // The reads since a read with no total bound drain given-up replies,
    // until the next telegram or the input is dropped.
    bool draining = false;
    bool plain = false;
};

// The one line of the run under way.
line_state line;

// Small delays to the millisecond; large ones in steps of 50 ms, past every bound.
milliseconds delay_of(std::uint8_t code)
{
    // Code 100 gives 100 ms, 130 gives 2 * 50 = 100 ms and 255 gives 6350 ms.
    return milliseconds(code < 128 ? code : (code - 128) * 50);
}

// The top three bits of the control byte choose the event, the low three the number of chunks.
// 0xA2 is event 5 with 2 chunks: both are queued, then the line hangs up. Events 0 to 4 are plain
// answers.
write_event answer_from_input()
{
    fuzz_input& in = *line.input;
    const std::uint8_t control = in.byte();
    const int event = control >> 5;
    if (event == 6)
        return write_event::lost;
    if (event == 7)
        return write_event::failed;
    clock::time_point at = line.t;
    for (int chunk = control & 7; chunk > 0 && !in.empty(); --chunk) {
        // Delays add up: chunks with delays of 10 and 20 ms arrive 10 and 30 ms after the
        // telegram. A chunk of no bytes still moves the time for what follows.
        at += delay_of(in.byte());
        const int size = in.byte() % 32;
        for (std::uint8_t b : in.bytes(static_cast<std::size_t>(size))) {
            // A line keeps its order: nothing overtakes what is already on the way.
            const auto when = line.pending.empty() ? at : std::max(at, line.pending.back().at);
            line.pending.push_back({when, b});
        }
    }
    if (event == 5) {
        // The hang-up waits for the last queued byte, even one from an earlier answer, so this
        // answer can still be read before the line goes.
        line.hang_up_at = line.pending.empty() ? at : std::max(at, line.pending.back().at);
        return write_event::then_hang_up;
    }
    return write_event::answered;
}

scripted_port::exchange sent_now(bytes telegram)
{
    scripted_port::exchange x;
    x.telegram = std::move(telegram);
    // last_read starts equal to sent, so an exchange that is never read shows no waiting time.
    x.sent = x.last_read = line.t;
    x.bound_at_sent = line.wake.start_bound(line.t);
    x.connection = line.opens;
    return x;
}

// The very instant of the hang-up already counts as gone.
bool gone_by(clock::time_point when)
{
    return line.hang_up_at && *line.hang_up_at <= when;
}

void check_framed(const unsigned char* data, std::uint32_t count)
{
    // Checked first, because the next two checks read the first three bytes.
    FUZZ_CHECK(count >= 4 && count <= static_cast<std::uint32_t>(transmit_area_size), "telegram of %u bytes", count);
    // The prefix is low byte first and does not count itself: a telegram of 15 bytes begins with
    // 13, 0.
    FUZZ_CHECK(data[0] + 256u * data[1] == count - 2, "length prefix %u for %u bytes", data[0] + 256u * data[1],
               count);
    FUZZ_CHECK(data[2] == 0x00 || data[2] == 0x80, "kind byte %02X", data[2]);
}

// Takes only what is due by now. got carries on from the caller's count, and each byte also goes
// to the log of the whole run, whichever list keeps it.
void take_arrived(unsigned char* data, std::uint32_t count, std::uint32_t& got, bytes& kept)
{
    while (got < count && !line.pending.empty() && line.pending.front().at <= line.t) {
        data[got++] = line.pending.front().byte;
        kept.push_back(line.pending.front().byte);
        line.delivered.push_back(line.pending.front().byte);
        line.pending.pop_front();
    }
}

} // namespace

namespace scripted_port {

void start(fuzz_input& input, const serial_link& link)
{
    line = line_state{};
    line.input = &input;
    line.link = &link;
    // The clock must be set before sent_now stamps the placeholder exchange, which also keeps
    // line.exchanges[line.replying] valid before the first telegram.
    line.t = clock::time_point(std::chrono::hours(1));
    // Reads before any telegram wanted a reply are kept here.
    line.exchanges.push_back(sent_now({}));
}

void finish()
{
    line = line_state{};
}

clock::time_point now()
{
    return line.t;
}

// The vector grows with each telegram, so a pointer to an element holds only until the next write.
const std::vector<exchange>& exchanges()
{
    return line.exchanges;
}

const bytes& delivered()
{
    return line.delivered;
}

bool hung_up()
{
    return gone_by(line.t);
}

void refuse_next_open()
{
    line.refuse_open = true;
}

void read_plainly(bool plain)
{
    line.plain = plain;
}

} // namespace scripted_port

namespace serial_port {

// The link sees the scripted clock. After start only pause and read_bytes move it, so long waits
// cost no real time and the same input replays alike.
std::chrono::steady_clock::time_point now()
{
    return line.t;
}

void pause(std::chrono::milliseconds duration)
{
    line.t += duration;
}

std::string ports_directory()
{
    return "/nonexistent/verimo/ports";
}

std::string resolve_name(const std::string& port_name)
{
    return port_name;
}

handle_type open_device(const std::string& port_name, open_failure* failure)
{
    // A refusal is used up by one open and leaves the rest of the line as it was.
    if (line.refuse_open) {
        line.refuse_open = false;
        if (failure)
            *failure = {open_failure::reason::no_such_device, port_name, {}, {}};
        return invalid_handle;
    }
    if (failure)
        *failure = {};
    // Another device: nothing waiting, no hang-up.
    line.pending.clear();
    line.hang_up_at.reset();
    line.open = true;
    line.wake.reset();
    line.draining = false;
    // Stamped into later exchanges, so replies owed on an earlier connection are not counted
    // against this one.
    ++line.opens;
    return the_handle;
}

bool apply_timeouts(handle_type, const timeouts&)
{
    return true;
}

bool apply_line_settings(handle_type, const line_settings&)
{
    return true;
}

io_status write_bytes(handle_type h, const unsigned char* data, std::uint32_t count, std::uint32_t* written)
{
    FUZZ_CHECK(h == the_handle && line.open, "write on handle %ld, open %d", static_cast<long>(h), line.open);
    FUZZ_CHECK(data == line.link->transmit_area, "write from outside the transmit area");
    check_framed(data, count);
    *written = 0;
    line.draining = false;
    // Noted before sent_now, so bound_at_sent already takes this telegram into account.
    line.wake.note_telegram_out(line.t);
    if (gone_by(line.t))
        return io_status::lost;
    // Recorded before the outcome is drawn, so a telegram whose write is lost or fails is listed
    // too.
    line.exchanges.push_back(sent_now(bytes(data, data + count)));
    // A telegram that wants no reply leaves the reads with the query before it. When a stop
    // follows an output-state query, the next reply read still belongs to the query.
    if (line.exchanges.back().wants_reply())
        line.replying = line.exchanges.size() - 1;
    switch (answer_from_input()) {
    case write_event::lost: return io_status::lost;
    case write_event::failed: return io_status::failed;
    default: break;
    }
    *written = count;
    return io_status::ok;
}

// Waits by jumping the clock to the nearest of deadline, next byte and hang-up. With a deadline at
// 200 ms, a byte due at 30 ms moves the clock to 30 and is taken; one due at 300 ms stays queued,
// the clock stops at 200 and the read returns ok with what it has.
io_status read_bytes(handle_type h, const read_limits& limits, unsigned char* data, std::uint32_t count,
                     std::uint32_t* received)
{
    FUZZ_CHECK(h == the_handle && line.open, "read on handle %ld, open %d", static_cast<long>(h), line.open);
    const unsigned char* area = line.link->transmit_area;
    FUZZ_CHECK(data >= area && data + count <= area + largest_read, "read of %u bytes at offset %ld", count,
               static_cast<long>(data - area));
    scripted_port::exchange& x = line.exchanges[line.replying];
    const auto start = line.t;
    // The first read without a total bound opens the drain. Its start values are taken here,
    // before the wait below moves the clock.
    if (limits.total_ms == 0 && !line.draining) {
        line.draining = true;
        x.drained = true;
        x.drain_start = line.t;
        x.waking_at_drain = line.wake.waking();
        x.drain_start_bound = line.wake.start_bound(line.t);
        x.drain_idle_end = line.t;
    }
    const bool reply_read = !line.draining && !line.plain;
    // A reply may take several reads: the start is kept from the first, while last_read moves with
    // each.
    if (reply_read && !x.read) {
        x.read = true;
        x.read_start = line.t;
        x.waking_at_read = line.wake.waking();
        x.start_bound = line.wake.start_bound(line.t);
    }
    bytes kept_apart;
    auto last_byte = start;
    std::uint32_t got = 0;
    io_status status = io_status::ok;
    while (got < count) {
        // Worked out anew on each pass, since both got and last_byte change as bytes come in.
        const auto deadline = next_deadline(limits, start, got, last_byte);
        // On a tie the byte wins, so bytes due at the moment of the hang-up are still delivered.
        const bool hang_up_next =
            line.hang_up_at && (line.pending.empty() || *line.hang_up_at < line.pending.front().at);
        const auto next = hang_up_next ? *line.hang_up_at
            : line.pending.empty()     ? clock::time_point::max()
                                       : line.pending.front().at;
        if (next == clock::time_point::max())
            FUZZ_CHECK(deadline != clock::time_point::max(), "a read with no bound waits for bytes that never come");
        // A byte due exactly at the deadline is still taken.
        if (next > deadline) {
            line.t = std::max(line.t, deadline);
            break;
        }
        // The next byte may have been due long ago; the clock must not run backwards.
        line.t = std::max(line.t, next);
        if (hang_up_next) {
            status = io_status::lost;
            break;
        }
        take_arrived(data, count, got, reply_read ? x.delivered : kept_apart);
        last_byte = line.t;
    }
    *received = got;
    // Must come before bound_after_read is taken below, which is to reflect this read.
    line.wake.note_reply_in(line.t, got);
    if (!reply_read) {
        if (!line.draining)
            return status;
        x.drain_end = line.t;
        // Only an empty read moves the idle end, so time spent receiving late bytes is not held
        // against the drain.
        if (limits.total_ms == 0 && got == 0)
            x.drain_idle_end = line.t;
        return status;
    }
    x.last_read = line.t;
    x.bound_after_read = line.wake.start_bound(line.t);
    if (status != io_status::ok)
        x.broken = true;
    return status;
}

bool line_present(handle_type)
{
    return !gone_by(line.t);
}

// Drops only what has arrived. Bytes still on the way stay queued and can meet the next telegram.
void discard_input(handle_type)
{
    line.draining = false;
    while (!line.pending.empty() && line.pending.front().at <= line.t)
        line.pending.pop_front();
}

bool writable_within(handle_type, std::uint32_t)
{
    return true;
}

bool drain_output(handle_type, std::uint32_t)
{
    return true;
}

bool close_device(handle_type h)
{
    FUZZ_CHECK(h == the_handle && line.open, "close of handle %ld, open %d", static_cast<long>(h), line.open);
    line.open = false;
    line.pending.clear();
    return true;
}

} // namespace serial_port
