// SPDX-License-Identifier: GPL-3.0-or-later
// The motor model: counts per second in proportion to the power, stopping
// by itself when a tacho limit has been turned.
#include "sim_motor.h"

#include "sim_codes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::int32_t whole_counts(double counts)
{
    // Wraps like the brick's 32-bit counters would.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(counts))));
}

} // namespace

sim_motor::sim_motor(double counts_per_second_per_power)
    : counts_per_second_per_power_(counts_per_second_per_power)
{
}

bool sim_motor::turning() const
{
    return (settings_.mode & sim_codes::mode_motor_on) && settings_.run_state == sim_codes::run_state_running
        && settings_.power != 0;
}

bool sim_motor::stalled() const
{
    return turning() && at_stop_ != 0 && (settings_.power > 0) == (at_stop_ > 0);
}

void sim_motor::advance(clock::time_point now)
{
    meet_stops(); // the stops may have moved since the last look
    if (turning() && now > last_update_ && !stalled()) {
        const double seconds = std::chrono::duration<double>(now - last_update_).count();
        double step = std::abs(settings_.power) * counts_per_second_per_power_ * seconds;
        // A stalled motor turns no further, so its tacho limit is never reached.
        const double room = settings_.power > 0 ? stops_.high - travel_ : travel_ - stops_.low;
        step = std::min(step, std::max(room, 0.0));
        if (settings_.tacho_limit != 0) {
            step = std::min(step, limit_left_);
            limit_left_ -= step;
            if (limit_left_ <= 0)
                settings_.run_state = sim_codes::run_state_idle;
        }
        travel_ += settings_.power > 0 ? step : -step;
    }
    meet_stops();
    last_update_ = now;
}

void sim_motor::meet_stops()
{
    const int was = at_stop_;
    at_stop_ = travel_ >= stops_.high ? 1 : travel_ <= stops_.low ? -1 : 0;
    // Moved onto a stop by turning, not set down there.
    if (at_stop_ != 0 && at_stop_ != was && stalled())
        ++collisions_;
}

void sim_motor::set_output(int power, int mode, int regulation, int turn_ratio, int run_state,
                           std::uint32_t tacho_limit, clock::time_point now)
{
    advance(now);
    settings_ = {std::clamp(power, -100, 100), mode, regulation, turn_ratio, run_state, tacho_limit};
    limit_left_ = tacho_limit;
}

void sim_motor::reset_position(bool relative, clock::time_point now)
{
    advance(now);
    (relative ? block_base_ : rotation_base_) = travel_;
}

void sim_motor::set_block_tacho_count(std::int32_t count, clock::time_point now)
{
    advance(now);
    block_base_ = travel_ - count;
    // The subtraction may round; the counter truncates, so keep it at or above count.
    while (travel_ - block_base_ < count)
        block_base_ = std::nextafter(block_base_, -std::numeric_limits<double>::infinity());
}

sim_motor::output_state sim_motor::state(clock::time_point now)
{
    advance(now);
    output_state s;
    static_cast<output_settings&>(s) = settings_;
    s.tacho_count = whole_counts(travel_);
    s.block_tacho_count = whole_counts(travel_ - block_base_);
    s.rotation_count = whole_counts(travel_ - rotation_base_);
    return s;
}

double sim_motor::travel_counts(clock::time_point now)
{
    advance(now);
    return travel_;
}
