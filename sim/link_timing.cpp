// SPDX-License-Identifier: GPL-3.0-or-later
// The link's timing, worked out as bytes are read and replies are made, so
// the server only has to write each chunk when it is due.
#include "link_timing.h"

#include "wire_time.h"

#include <algorithm>

namespace {

using clock_type = link_timing::clock;

// The result is cut to whole ticks of the steady clock, so a sum of many byte times can fall
// slightly short of the wire time of the whole run.
clock_type::duration byte_time(int baud)
{
    return std::chrono::duration_cast<clock_type::duration>(wire_time::of(1, baud));
}

} // namespace

link_timing::link_timing(std::uint32_t seed, clock::time_point now) : rng_(seed), origin_(now), last_traffic_(now) {}

bool link_timing::asleep(clock::time_point now, const sim_link& l) const
{
    // While bytes are still moving, last_traffic_ lies ahead of now; the difference is then
    // negative and the link counts as awake.
    return l.sleep_after_ms > 0 && now - last_traffic_ >= std::chrono::milliseconds(l.sleep_after_ms);
}

std::vector<clock_type::time_point> link_timing::down(std::size_t count, clock::time_point now, int baud,
                                                      const sim_link& l)
{
    std::vector<clock::time_point> due;
    if (count == 0)
        return due;
    // Sleep is judged before last_traffic_ moves below, and the wake-up is paid once for the whole
    // batch, not per byte.
    if (asleep(now, l))
        down_free_ = std::max(down_free_, now + std::chrono::milliseconds(l.wake_ms));
    down_free_ = std::max(down_free_, now);
    // Three bytes written at t on an idle, waking-free line with byte time b come due at t + b, t
    // + 2b and t + 3b.
    for (std::size_t i = 0; i < count; ++i)
        due.push_back(down_free_ += byte_time(baud));
    last_traffic_ = std::max(last_traffic_, down_free_);
    return due;
}

clock_type::duration link_timing::turnaround(const sim_link& l)
{
    int ms = l.turnaround_ms;
    // A turnaround of 5 with jitter 10 may draw -8, giving -3, which the clamp below turns into 0.
    if (l.jitter_ms > 0)
        ms += std::uniform_int_distribution<int>(-l.jitter_ms, l.jitter_ms)(rng_);
    return std::chrono::milliseconds(std::max(ms, 0));
}

clock_type::time_point link_timing::next_tick(clock::time_point t, int period_ms) const
{
    const clock::duration period = std::chrono::milliseconds(period_ms);
    // Rounds up to a tick: with a period of 16 ms, 17 ms after origin_ gives 32 and exactly 16
    // stays 16. The period must be above 0.
    const auto ticks = (std::max(t - origin_, clock::duration::zero()) + period - clock::duration(1)) / period;
    return origin_ + ticks * period;
}

link_timing::reply_plan link_timing::up(std::size_t count, clock::time_point made, int baud, int delay_ms,
                                        const sim_link& l)
{
    reply_plan plan;
    const auto ready = made + std::chrono::milliseconds(delay_ms) + turnaround(l);
    const auto start = std::max(up_free_, ready);
    const auto out_after = [&](std::size_t bytes) {
        // Measured from start for the whole run of bytes, so rounding does not pile up from byte
        // to byte.
        return start + std::chrono::duration_cast<clock::duration>(wire_time::of(bytes, baud));
    };
    if (l.latency_timer_ms <= 0) {
        // Without an adapter the PC gets the reply as its last byte arrives.
        if (count > 0) {
            up_free_ = out_after(count);
            plan.chunks.push_back({up_free_, count});
        }
    } else {
        // An adapter passes on what it holds at each tick of its timer.
        for (std::size_t i = 0; i < count; ++i) {
            // Bytes that finish between the same two ticks share a due time and join one chunk.
            up_free_ = out_after(i + 1);
            const auto due = next_tick(up_free_, l.latency_timer_ms);
            if (!plan.chunks.empty() && plan.chunks.back().due == due)
                ++plan.chunks.back().count;
            else
                plan.chunks.push_back({due, 1});
        }
    }
    plan.last_byte_out = up_free_;
    last_traffic_ = std::max(last_traffic_, up_free_);
    return plan;
}

void link_timing::restart(clock::time_point now)
{
    down_free_ = up_free_ = {};
    last_traffic_ = now;
}
