// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the simulated brick's telegram engine fed any bytes, cut into
// chunks that arrive after delays the input picks (time is virtual), with
// options and faults the input picks. Checks: every reply is a well formed
// frame answering its telegram in order; whatever the chunks, the brick takes
// the same telegrams as from the bytes in one piece; and the world stays
// finite (the sanitizers stop any count or distance that overflows).
#include "fuzz_check.h"
#include "frame_splitter.h"
#include "fuzz_input.h"
#include "sim_brick.h"

#include <algorithm>

namespace {

using bytes = std::vector<std::uint8_t>;
using clock = sim_brick::clock;
using std::chrono::milliseconds;

// A telegram left unfinished this long goes stale; chunks closer than this
// must make the same telegrams as the bytes in one piece.
constexpr milliseconds stale_after{100};
constexpr std::size_t largest_frame = 64;

sim_options options_from(fuzz_input& in)
{
    sim_options o;
    o.battery_mv = static_cast<std::int16_t>(in.u16());
    o.front_wall_cm = in.u16() % 2001 / 2.0;
    o.back_wall_cm = in.u16() % 2001 / 2.0;
    o.front_sensor_port = in.below(4);
    o.back_sensor_port = (o.front_sensor_port + 1 + in.below(3)) % 4;
    o.motor_port = in.below(3);
    o.busy_polls = in.below(4);
    const std::uint8_t faults = in.byte();
    o.stay_busy = faults & 0x01;
    o.garbage = faults & 0x02;
    if (faults & 0x04)
        o.cut_replies_to = in.below(30);
    if (faults & 0x08)
        o.stray_bytes = in.below(4);
    if (faults & 0x10)
        o.silent_after = in.below(20);
    if (faults & 0x20)
        o.hangup_after = in.below(20);
    o.silent = (faults & 0xC0) == 0xC0;
    if (faults & 0x40)
        for (int n = in.below(4); n > 0; --n)
            o.front_readings.push_back(in.byte());
    o.seed = in.byte();
    return o;
}

// The data a successful reply carries after its status byte.
std::size_t data_size(std::uint8_t command)
{
    switch (command) {
    case 0x0B: return 2;
    case 0x06: return 22;
    case 0x0E: return 1;
    case 0x10: return 17;
    default: return 0;
    }
}

bool known_status(std::uint8_t status)
{
    return status == 0x00 || status == 0x20 || status == 0xBD || status == 0xBE || status == 0xC0 || status == 0xDD;
}

// One reply frame at reply[at] answering telegram; returns where the next begins.
std::size_t check_frame(const bytes& reply, std::size_t at, const bytes& telegram, const sim_options& o)
{
    FUZZ_CHECK(reply.size() >= at + 5, "a reply of %zu bytes", reply.size() - at);
    const std::size_t size = 2u + reply[at] + 256u * reply[at + 1];
    FUZZ_CHECK(size >= 5 && size <= largest_frame && at + size <= reply.size(), "a reply frame of %zu bytes", size);
    FUZZ_CHECK(reply[at + 2] == 0x02 && reply[at + 3] == telegram[3], "reply %02X %02X to command %02X",
               reply[at + 2], reply[at + 3], telegram[3]);
    const std::uint8_t status = reply[at + 4];
    FUZZ_CHECK(known_status(status), "status %02X", status);
    const std::uint8_t command = telegram[3];
    const std::size_t data = size - 5;
    // A refused telegram gets its status alone; the bus commands carry their data with any other status.
    FUZZ_CHECK(data == data_size(command) || (data == 0 && status != 0x00), "command %02X status %02X with %zu data bytes",
               command, status, data);
    const std::uint8_t* d = reply.data() + at + 5;
    if (command == 0x0B && status == 0x00)
        FUZZ_CHECK(static_cast<std::int16_t>(d[0] | d[1] << 8) == o.battery_mv, "battery %d for %d",
                   static_cast<std::int16_t>(d[0] | d[1] << 8), o.battery_mv);
    if ((command == 0x0E || command == 0x10) && data != 0)
        FUZZ_CHECK(d[0] <= 16, "%d bytes ready or read", d[0]);
    if (command == 0x06 && status == 0x00)
        FUZZ_CHECK(d[0] == telegram[4] && static_cast<std::int8_t>(d[1]) >= -100 && static_cast<std::int8_t>(d[1]) <= 100,
                   "output state of port %d, power %d", d[0], static_cast<std::int8_t>(d[1]));
    return at + size + static_cast<std::size_t>(o.stray_bytes);
}

// The replies to one chunk against the telegrams it completed.
void check_replies(const bytes& reply, const std::vector<bytes>& telegrams, int count_before, const sim_options& o)
{
    std::size_t replies = 0;
    int number = count_before;
    std::size_t at = 0;
    for (const bytes& t : telegrams) {
        FUZZ_CHECK(t.size() >= 4 && t.size() <= largest_frame && t.size() == 2u + t[0] + 256u * t[1],
                   "a telegram of %zu bytes with length %d", t.size(), t[0] + 256 * t[1]);
        ++number;
        const bool answered = !(t[2] & 0x80) && !o.silent && (o.silent_after < 0 || number <= o.silent_after);
        if (!answered)
            continue;
        ++replies;
        if (!o.garbage && o.cut_replies_to < 0)
            at = check_frame(reply, at, t, o);
    }
    if (!o.garbage && o.cut_replies_to < 0)
        FUZZ_CHECK(at == reply.size(), "%zu bytes after the replies", reply.size() - at);
    const std::size_t most_each =
        (o.garbage ? 30 : o.cut_replies_to >= 0 ? static_cast<std::size_t>(o.cut_replies_to) : largest_frame)
        + static_cast<std::size_t>(o.stray_bytes);
    FUZZ_CHECK(reply.size() <= replies * most_each, "%zu reply bytes for %zu replies", reply.size(), replies);
}

// The telegrams the brick took from the chunks are those the bytes make in
// one piece, up to a hang-up, after which it takes none.
void check_same_telegrams(const sim_brick& brick, const bytes& line, const sim_options& o)
{
    frame_splitter splitter;
    splitter.push(line.data(), line.size(), clock::time_point(std::chrono::hours(1)));
    std::vector<bytes> in_one;
    while (auto t = splitter.next())
        in_one.push_back(std::move(*t));
    const auto taken = brick.transcript();
    const bool hung_up = o.hangup_after >= 0 && taken.size() >= static_cast<std::size_t>(o.hangup_after);
    if (hung_up)
        in_one.resize(std::min(in_one.size(), taken.size()));
    FUZZ_CHECK(taken == in_one, "%zu telegrams from the chunks, %zu from the bytes in one piece", taken.size(),
               in_one.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_input in(data, size);
    const sim_options o = options_from(in);
    sim_brick brick(o);
    std::vector<bytes> received;
    brick.on_telegram([&](const bytes& t) { received.push_back(t); });

    auto t = clock::time_point(std::chrono::hours(1));
    bytes line;
    bool stale_gap = false;
    auto last_bytes = t;
    while (!in.empty()) {
        const std::uint8_t delay = in.byte();
        t += milliseconds(delay < 128 ? delay : (delay - 128) * 100);
        const auto chunk = in.view(static_cast<std::size_t>(in.below(40)));
        if (chunk.empty())
            continue;
        stale_gap = stale_gap || t - last_bytes > stale_after;
        last_bytes = t;
        line.insert(line.end(), chunk.begin(), chunk.end());
        received.clear();
        const int before = brick.telegram_count();
        const bytes reply = brick.feed(chunk.data(), chunk.size(), t);
        check_replies(reply, received, before, o);
    }
    if (!stale_gap)
        check_same_telegrams(brick, line, o);
    // The motors' counts and the battery, worked out an hour later.
    const std::uint8_t last[] = {3, 0, 0, 6, 0, 3, 0, 0, 6, 1, 3, 0, 0, 6, 2, 2, 0, 0, 0x0B};
    received.clear();
    const int before = brick.telegram_count();
    check_replies(brick.feed(last, sizeof last, t + std::chrono::hours(1)), received, before, o);
    return 0;
}
