// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a series of exchanges in virtual time: the PC writes each telegram the
// moment the reply it waits for has come, the brick answers as its bytes
// arrive, and the link's timing says when they do.
#include "link_floor.h"

#include "link_timing.h"
#include "sim_codes.h"
#include "wire_time.h"

#include <algorithm>
#include <deque>

using namespace sim_codes;

namespace {

using clock = link_timing::clock;
using telegram = sim_brick::bytes;

// A sensor that stays busy for good would poll without end; no link here needs this many.
constexpr int most_polls = 1000;

bool wants_reply(const telegram& t)
{
    return t.size() > 2 && (t[2] & no_reply_bit) == 0;
}

bool is_status_poll(const telegram& t)
{
    return t.size() > 3 && t[3] == cmd_ls_status;
}

bool answered_busy(const telegram& reply)
{
    return reply.size() > 4 && reply[4] == status_pending;
}

// Length prefix, kind, code, port, bytes out, bytes in, then address, register, value.
bool starts_measuring(const telegram& t)
{
    return t.size() >= 10 && t[3] == cmd_ls_write && t[7] == range_sensor_address && t[8] == range_command_register
        && t[9] == 1;
}

// The PC as fast as can be: its own clock, the brick and the line between them.
class ideal_pc {
public:
    explicit ideal_pc(const sim_options& options)
        : options_(options), brick_(options), started_(clock::now()), now_(started_), timing_(1, started_)
    {
    }

    void feed_untimed(const telegram& t) { brick_.feed(t.data(), t.size(), now_); }

    // Writes t now; gives when its last byte reaches the brick.
    clock::time_point write(const telegram& t)
    {
        const clock::time_point arrived = timing_.down(t.size(), now_, options_.line_rate_baud, options_.link).back();
        const telegram reply = brick_.feed(t.data(), t.size(), arrived);
        if (!reply.empty()) {
            const auto plan = timing_.up(reply.size(), arrived, options_.line_rate_baud, options_.reply_delay_ms,
                                         options_.link);
            replies_.push_back({plan.chunks.back().due, reply});
        }
        return arrived;
    }
    bool replies_coming() const { return !replies_.empty(); }
    // The oldest reply on its way, taken as its last byte reaches the PC.
    telegram take()
    {
        const coming c = replies_.front();
        replies_.pop_front();
        now_ = std::max(now_, c.due);
        return c.reply;
    }
    void wait_until(clock::time_point t) { now_ = std::max(now_, t); }
    double elapsed_ms() const { return std::chrono::duration<double, std::milli>(now_ - started_).count(); }
    clock::duration wire_time_of(std::size_t bytes) const
    {
        return std::chrono::duration_cast<clock::duration>(wire_time::of(bytes, options_.line_rate_baud));
    }

private:
    struct coming {
        clock::time_point due;
        telegram reply;
    };
    sim_options options_;
    sim_brick brick_;
    clock::time_point started_;
    clock::time_point now_;
    link_timing timing_;
    std::deque<coming> replies_;
};

// The poll came back busy: sent again until the sensor is ready, as the program does.
void poll_until_ready(ideal_pc& pc, const telegram& poll, link_floor& floor)
{
    do {
        ++floor.busy_polls;
        pc.write(poll);
        ++floor.status_polls;
    } while (answered_busy(pc.take()) && floor.status_polls < most_polls);
}

} // namespace

link_floor floor_of(const floor_plan& plan, const std::vector<sim_brick::bytes>& set_up, sim_options options)
{
    options.keep_transcript = false;
    // The floor takes every turnaround at its mean.
    options.link.jitter_ms = 0;
    ideal_pc pc(options);
    for (const telegram& t : set_up)
        pc.feed_untimed(t);

    link_floor floor;
    const std::size_t n = plan.telegrams.size();
    // From here on every telegram is written before any of their replies is taken.
    const std::size_t held_from = plan.riding > 0 && plan.riding < n ? n - plan.riding - 1 : n;
    // When the measurement under way is done, while no poll has gone out for it yet.
    clock::time_point measured_at{};
    bool poll_owed = false;
    for (std::size_t i = 0; i < n; ++i) {
        const telegram& t = plan.telegrams[i];
        const bool poll = is_status_poll(t);
        if (poll && plan.poll_once_measured && poll_owed) {
            // A microsecond over, so that the line's rounding of byte times cannot land it early.
            pc.wait_until(measured_at - pc.wire_time_of(t.size()) + std::chrono::microseconds(1));
            poll_owed = false;
        }
        const clock::time_point arrived = pc.write(t);
        floor.status_polls += poll;
        if (starts_measuring(t)) {
            measured_at = arrived + std::chrono::milliseconds(options.measure_ms);
            poll_owed = true;
        }
        if (!wants_reply(t) || i >= held_from || !pc.replies_coming())
            continue;
        if (answered_busy(pc.take()) && poll)
            poll_until_ready(pc, t, floor);
    }
    while (pc.replies_coming())
        pc.take();
    floor.ms = pc.elapsed_ms();
    return floor;
}
