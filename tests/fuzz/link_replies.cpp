// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the link's reply reader and every device decoder, against a
// brick whose every byte, chunk and delay comes from the input (scripted_port).
// The input also picks the device operations and their order. After each one:
// no read took more than its count, no reply read or drain waited past the
// line's own bounds (awake or waking, by line_wake), busy polling kept its
// bound on an awake line, and every decoded value came from a
// reply that arrived whole in that exchange (else it is 0 or left as it was).
#include "brick.h"
#include "drive_motor.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "line_wake.h"
#include "reply_buffer.h"
#include "scripted_port.h"
#include "serial_link.h"
#include "speaker.h"
#include "ultrasonic_sensor.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

using scripted_port::bytes;
using scripted_port::exchange;
using std::chrono::milliseconds;

// The link as the window opens it: 200 ms between bytes, 200 ms a byte and
// 200 ms more in all. A reply must begin within the start bound of the line
// model (line_wake) the scripted port feeds with its clock and traffic: half
// a second on an awake line, up to 1.5 s from the telegram that woke a
// quiet one. Busy polling counts only the time on an awake line.
constexpr int timeout_ms = 200;
constexpr milliseconds reply_start{line_wake::reply_start_timeout};
constexpr milliseconds busy_polling_bound{line_wake::reply_start_timeout};
// The most one read takes: reply_buffer keeps a byte for the zero behind a reply.
constexpr int largest_read = reply_buffer_size - 1;

constexpr std::uint8_t cmd_battery = 0x0B;
constexpr std::uint8_t cmd_output_state = 0x06;
constexpr std::uint8_t cmd_ls_status = 0x0E;
constexpr std::uint8_t cmd_ls_read = 0x10;

milliseconds read_bound(int count)
{
    return milliseconds(timeout_ms * count + timeout_ms);
}

std::uint8_t command_of(const exchange& x)
{
    return x.telegram[3];
}

// How many bytes the reply to this telegram is read with.
int reply_count(const exchange& x)
{
    switch (command_of(x)) {
    case cmd_battery: return 8;
    case cmd_output_state: return 27;
    case cmd_ls_status: return 6;
    case cmd_ls_read: return 24;
    default: return 0;
    }
}

// Whole: the bytes read for it are exactly the frame their length announces.
// A whole reply to its own telegram: the frame its length announces, marked
// as a reply (0x02) to the telegram's command code.
bool whole(const exchange& x, std::size_t used)
{
    const bytes& d = x.delivered;
    return !x.broken && d.size() >= 4 && d.size() == 2u + d[0] + 256u * d[1] && d.size() >= used && d[2] == 0x02
           && x.telegram.size() >= 4 && d[3] == x.telegram[3];
}

int le32(const bytes& d, std::size_t at)
{
    return static_cast<int>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// reply_buffer begins with these bytes and a zero after them.
bool holds(const bytes& d)
{
    return std::equal(d.begin(), d.end(), reply_buffer) && reply_buffer[d.size()] == 0;
}

bool busy_code(int status)
{
    return status == 0x20 || status == 0xE0;
}

class player {
public:
    explicit player(fuzz_input& in) : in_(in) { scripted_port::start(in, link_); }

    void play()
    {
        link_.open("\\\\.\\COM3");
        while (!in_.empty())
            step();
    }

private:
    void step();
    void scope();
    void battery();
    void status();
    void output_state(int how);
    void reading(bool distance);
    void bus_read();
    void raw_read();
    void reopen();
    void watch();

    // The generic rules for every exchange since mark.
    void check_exchanges(std::size_t mark) const;
    void check_drain(std::size_t index) const;
    void check_polls(std::size_t mark) const;
    const exchange* last_with(std::size_t mark, std::uint8_t command) const;
    // reply_buffer holds what the last read of x got, or "error" when it failed.
    void check_buffer(const exchange* x) const;

    fuzz_input& in_;
    serial_link link_;
    brick brick_{&link_};
    speaker speaker_{&link_};
    drive_motor motor_{0, &link_};
    ultrasonic_sensor sensor_{0, &link_};
    int depth_ = 0;
};

long long ms(scripted_port::clock::duration d)
{
    return static_cast<long long>(std::chrono::duration_cast<milliseconds>(d).count());
}

void player::check_exchanges(std::size_t mark) const
{
    const auto& all = scripted_port::exchanges();
    // A drain comes before the next telegram: the step before left it to this one.
    for (std::size_t i = mark > 0 ? mark - 1 : 0; i < all.size(); ++i) {
        const exchange* x = &all[i];
        if (x->drained)
            check_drain(i);
        if (!x->wants_reply() || i < mark)
            continue;
        const int count = reply_count(*x);
        FUZZ_CHECK(count > 0, "a telegram with command %02X wants a reply", command_of(*x));
        FUZZ_CHECK(x->delivered.size() <= static_cast<std::size_t>(count), "a reply read took %zu bytes of %d",
                   x->delivered.size(), count);
        if (!x->read)
            continue;
        // A waking line's longer start does not eat into the bytes' time.
        const auto waited = x->last_read - x->read_start;
        FUZZ_CHECK(waited <= read_bound(count) + (x->start_bound - reply_start),
                   "a reply read of %d bytes waited %lld ms, its start bound %lld ms", count, ms(waited),
                   ms(x->start_bound));
        if (x->delivered.empty() && !x->broken)
            FUZZ_CHECK(waited == x->start_bound, "a missing reply was waited for %lld ms on %s line, its bound %lld ms",
                       ms(waited), x->waking_at_read ? "a waking" : "an awake", ms(x->start_bound));
    }
}

// A drain reads the replies given up on while one may still begin: each
// until its start bound from when it was given up, which is at the end of
// its empty read, or (never read) when it went out or the drain began.
void player::check_drain(std::size_t index) const
{
    const auto& all = scripted_port::exchanges();
    const exchange& d = all[index];
    auto until = d.drain_start;
    for (std::size_t i = 0; i <= index; ++i) {
        const exchange& y = all[i];
        if (!y.wants_reply() || y.connection != d.connection || !y.delivered.empty())
            continue;
        if (y.read)
            until = std::max(until, y.last_read + y.bound_after_read);
        else
            until = std::max({until, y.sent + y.bound_at_sent, d.drain_start + d.drain_start_bound});
    }
    FUZZ_CHECK(d.drain_idle_end <= until, "a drain waited %lld ms past the last given-up reply's bound",
               ms(d.drain_idle_end - until));
}

// Status polls in a row: every one but the last answered busy, whole, and
// each was sent while the polling, counted on an awake line only, kept its
// bound. A bus read follows only a whole status that was not busy.
void player::check_polls(std::size_t mark) const
{
    const auto& all = scripted_port::exchanges();
    const exchange* first = nullptr;
    scripted_port::clock::duration waking{};
    for (std::size_t i = mark; i < all.size(); ++i) {
        const exchange& x = all[i];
        if (command_of(x) != cmd_ls_status) {
            first = nullptr;
            continue;
        }
        if (!first) {
            first = &x;
            waking = {};
        }
        if (x.read && x.waking_at_read)
            waking += x.last_read - x.read_start;
        if (i + 1 == all.size())
            continue;
        const std::uint8_t next = command_of(all[i + 1]);
        if (next == cmd_ls_status) {
            FUZZ_CHECK(whole(x, 6) && busy_code(x.delivered[4]), "polling went on after a reply that was not busy");
            const auto awake = x.last_read - first->sent - waking;
            FUZZ_CHECK(awake < busy_polling_bound, "polling went on after %lld ms on an awake line", ms(awake));
        }
        if (next == cmd_ls_read)
            FUZZ_CHECK(whole(x, 6) && !busy_code(x.delivered[4]), "a bus read after a status that did not allow it");
        if (x.drained && x.waking_at_drain)
            waking += x.drain_end - x.drain_start;
    }
}

const exchange* player::last_with(std::size_t mark, std::uint8_t command) const
{
    const auto& all = scripted_port::exchanges();
    for (std::size_t i = all.size(); i > mark; --i)
        if (all[i - 1].wants_reply() && command_of(all[i - 1]) == command)
            return &all[i - 1];
    return nullptr;
}

void player::check_buffer(const exchange* x) const
{
    if (!x || x->broken || !link_.usable()) {
        if (std::memcmp(reply_buffer, "error", 6) == 0)
            return;
    }
    FUZZ_CHECK(x, "no telegram went out, yet reply_buffer holds no error");
    const bytes& d = x->delivered;
    FUZZ_CHECK(link_.byte_count == d.size(), "byte count %u for %zu bytes read", link_.byte_count, d.size());
    FUZZ_CHECK(holds(d), "reply_buffer does not hold the %zu bytes read", d.size());
}

void player::step()
{
    const std::size_t mark = scripted_port::exchanges().size();
    switch (in_.below(20)) {
    case 0: battery(); break;
    case 1:
        if (in_.flag())
            speaker_.beep(in_.u16());
        else
            speaker_.play_tone(in_.u16(), in_.u16());
        break;
    case 2: motor_.run(static_cast<std::int8_t>(in_.byte())); break;
    case 3: motor_.stop(); break;
    case 4:
        if (in_.flag())
            motor_.reset_counter();
        else
            motor_.reset_position(in_.byte());
        break;
    case 5: output_state(0); break;
    case 6: output_state(1); break;
    case 7: output_state(2); break;
    case 8: sensor_.set_input_mode(in_.byte()); break;
    case 9: status(); break;
    case 10: {
        const int n = in_.below(20);
        const bytes data = in_.bytes(static_cast<std::size_t>(n));
        const int sent = sensor_.ls_write(data.data(), static_cast<int>(data.size()), in_.byte());
        FUZZ_CHECK(data.size() <= 16 || sent == 0, "a bus write of %zu bytes went out", data.size());
        break;
    }
    case 11: bus_read(); break;
    case 12: reading(false); break;
    case 13: reading(true); break;
    case 14: FUZZ_CHECK(sensor_.initialise() == 1, "initialise failed"); break;
    case 15: sensor_.command(in_.byte()); break;
    case 16:
        if (in_.flag())
            motor_.set_port(in_.below(4));
        else
            sensor_.rebind(in_.below(5), &link_);
        break;
    case 17: raw_read(); break;
    case 18: reopen(); break;
    default:
        if (in_.flag()) {
            watch();
            break;
        }
        // Each step inside checks its own exchanges.
        scope();
        return;
    }
    check_exchanges(mark);
    check_polls(mark);
}

// A handler's scope: once a reply in it went missing, the rest are not waited for.
void player::scope()
{
    if (depth_ > 2)
        return;
    exchange_policy policy = exchange_policy::silent_ends_it();
    const serial_link::following silent(link_, policy);
    ++depth_;
    for (int n = in_.below(6) + 1; n > 0 && !in_.empty(); --n)
        step();
    --depth_;
}

void player::battery()
{
    const std::size_t mark = scripted_port::exchanges().size();
    const int millivolts = brick_.battery_millivolts();
    const exchange* x = last_with(mark, cmd_battery);
    const int expected = x && whole(*x, 7) ? x->delivered[5] + 256 * static_cast<std::int8_t>(x->delivered[6]) : 0;
    FUZZ_CHECK(millivolts == expected, "battery %d mV, the reply says %d", millivolts, expected);
}

void player::status()
{
    const std::size_t mark = scripted_port::exchanges().size();
    const int status_before = sensor_.status;
    const int ready_before = sensor_.bytes_ready;
    const bool busy = sensor_.ls_status() == 1 && busy_code(sensor_.status);
    const exchange* x = last_with(mark, cmd_ls_status);
    if (x && whole(*x, 6)) {
        FUZZ_CHECK(sensor_.status == x->delivered[4] && sensor_.bytes_ready == static_cast<std::int8_t>(x->delivered[5]),
                   "status %d, ready %d from a reply saying %d, %d", sensor_.status, sensor_.bytes_ready,
                   x->delivered[4], static_cast<std::int8_t>(x->delivered[5]));
        FUZZ_CHECK(busy == busy_code(x->delivered[4]), "busy %d for status %02X", busy, x->delivered[4]);
    } else {
        FUZZ_CHECK(sensor_.status == status_before && sensor_.bytes_ready == ready_before && !busy,
                   "a status without a whole reply changed the sensor or read busy");
    }
}

// 0: get_output_state, 1: position, 2: position_then_stop.
void player::output_state(int how)
{
    const std::size_t mark = scripted_port::exchanges().size();
    const drive_motor before = motor_;
    int result = 0;
    if (how == 0)
        result = motor_.get_output_state();
    else if (how == 1)
        result = motor_.position();
    else
        result = motor_.position_then_stop();
    const exchange* x = last_with(mark, cmd_output_state);
    const bool decoded = x && whole(*x, 23);
    if (decoded) {
        const bytes& d = x->delivered;
        FUZZ_CHECK(motor_.run_state == static_cast<std::int8_t>(d[10]) && motor_.tacho_limit == le32(d, 11)
                       && motor_.tacho_count == le32(d, 15) && motor_.block_tacho_count == le32(d, 19),
                   "output state fields differ from the whole reply");
    } else {
        FUZZ_CHECK(motor_.run_state == before.run_state && motor_.tacho_limit == before.tacho_limit
                       && motor_.tacho_count == before.tacho_count
                       && motor_.block_tacho_count == before.block_tacho_count,
                   "output state fields changed without a whole reply");
    }
    FUZZ_CHECK(result == (how == 0 ? (decoded ? 1 : 0) : motor_.block_tacho_count), "output state returned %d",
               result);
    if (how == 2) {
        // The stop goes out right behind the query, before its reply is read.
        const auto& all = scripted_port::exchanges();
        for (std::size_t i = mark; i < all.size(); ++i)
            if (command_of(all[i]) == cmd_output_state && i + 1 < all.size())
                FUZZ_CHECK(all[i + 1].telegram.size() == 15 && all[i + 1].telegram[3] == 0x04
                               && all[i + 1].telegram[5] == 0,
                           "no stop right behind the output-state query");
    }
}

// A distance reading: the reply of the bus read that ends
// it, when whole and carrying a byte, else 0.
void player::reading(bool distance)
{
    const std::size_t mark = scripted_port::exchanges().size();
    // The register byte the input names is taken all the same, so the seeds keep their steps.
    if (!distance)
        in_.byte();
    const int value = sensor_.read_distance();
    const auto& all = scripted_port::exchanges();
    const exchange* last = nullptr;
    for (std::size_t i = mark; i < all.size(); ++i)
        if (all[i].wants_reply())
            last = &all[i];
    const int expected = last && command_of(*last) == cmd_ls_read && whole(*last, 7) && last->delivered[5] >= 1
                             ? last->delivered[6]
                             : 0;
    FUZZ_CHECK(value == expected, "reading %d, the last bus read says %d", value, expected);
}

void player::bus_read()
{
    const std::size_t mark = scripted_port::exchanges().size();
    const unsigned char* received = sensor_.ls_read();
    FUZZ_CHECK(received == reply_buffer + 5, "ls_read points %ld bytes into reply_buffer",
               static_cast<long>(received - reply_buffer));
    check_buffer(last_with(mark, cmd_ls_read));
}

void player::raw_read()
{
    const int count = static_cast<std::int8_t>(in_.byte());
    const std::size_t before = scripted_port::delivered().size();
    const auto start = scripted_port::now();
    const bool usable = link_.usable();
    scripted_port::read_plainly(true);
    link_.read(count);
    scripted_port::read_plainly(false);
    const bytes& log = scripted_port::delivered();
    const bytes got(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
    const int asked = std::clamp(count, 0, largest_read);
    FUZZ_CHECK(got.size() <= static_cast<std::size_t>(asked), "read(%d) took %zu bytes", count, got.size());
    FUZZ_CHECK(scripted_port::now() - start <= read_bound(asked), "read(%d) outlasted its bound", count);
    if (count < 1 || !usable || !link_.usable()) {
        FUZZ_CHECK(std::memcmp(reply_buffer, "error", 6) == 0 && link_.byte_count == 0, "a failed read without error");
        return;
    }
    FUZZ_CHECK(link_.byte_count == got.size() && holds(got), "reply_buffer does not hold the %zu bytes read",
               got.size());
}

void player::reopen()
{
    if (link_.is_open())
        FUZZ_CHECK(link_.close() == 1, "close of an open link failed");
    FUZZ_CHECK(link_.close() == 0, "a second close released something");
    const bool refuse = in_.flag();
    if (refuse)
        scripted_port::refuse_next_open();
    FUZZ_CHECK(link_.open("\\\\.\\COM3") == (refuse ? 0 : 1), "open did not answer as the device did");
    FUZZ_CHECK(link_.usable() == !refuse, "usable %d after open", link_.usable());
    const auto why = link_.last_open_failure().why;
    FUZZ_CHECK(why == (refuse ? serial_port::open_failure::reason::no_such_device : serial_port::open_failure::reason::none),
               "open failure reason %d", static_cast<int>(why));
}

void player::watch()
{
    const bool usable = link_.usable();
    const bool present = link_.watch();
    FUZZ_CHECK(present == !link_.lost(), "watch says %d, lost %d", present, link_.lost());
    if (usable && scripted_port::hung_up())
        FUZZ_CHECK(!present, "watch missed a hang-up");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_input in(data, size);
    // Every run starts from the buffer a fresh process has.
    std::memset(reply_buffer, 0, sizeof reply_buffer);
    player(in).play();
    scripted_port::finish();
    return 0;
}
