// SPDX-License-Identifier: GPL-3.0-or-later
// The freshness of each readout, kept from the readings reported.
#include "readout_freshness.h"

#include <algorithm>

// A reply replaces the whole channel, which also ends a spell without answers. Only the first miss
// of a spell sets its time; later misses keep it, and a value not asked for changes nothing.
void readout_freshness::note(channel& c, const reading_value& v, const reading_report& report)
{
    if (v.answered()) {
        c = {report.wall, report.at, std::nullopt};
    } else if (v.unanswered() && !c.unanswered_since) {
        c.unanswered_since = report.wall;
    }
}

void readout_freshness::take(const reading_report& report)
{
    std::lock_guard guard(mutex_);
    note(front_, report.front_cm, report);
    note(back_, report.back_cm, report);
    note(length_, report.length_cm, report);
    // Reset's "0" is the window's own, not an answer of the brick.
    if (report.event != reading_event::reset && report.answered())
        last_answer_ = report.wall;
    // Runs are counted, so one stopping does not hide another still going. A stop without a start
    // leaves the count at 0, or the next start would only bring it back there.
    if (report.event == reading_event::start)
        ++runs_going_;
    else if (report.event == reading_event::stop)
        runs_going_ = std::max(0, runs_going_ - 1);
}

readout_freshness::channel readout_freshness::of(readout which) const
{
    std::lock_guard guard(mutex_);
    switch (which) {
    case readout::front: return front_;
    case readout::back: return back_;
    case readout::length: return length_;
    }
    return {};
}

std::optional<readout_freshness::wall_time> readout_freshness::brick_last_answered() const
{
    std::lock_guard guard(mutex_);
    return last_answer_;
}

bool readout_freshness::run_going() const
{
    std::lock_guard guard(mutex_);
    return runs_going_ > 0;
}

std::optional<readout_freshness::wall_time>
readout_freshness::old_since(const channel& c, std::optional<std::pair<steady_time, wall_time>> live_since,
                             steady_time now)
{
    // A miss makes the value old at once, live or not, dated from the last reply if there was one.
    if (c.unanswered_since)
        return c.replied_wall ? c.replied_wall : c.unanswered_since;
    if (!live_since)
        return std::nullopt;
    // Live since before its last reply: the reply is what counts.
    const bool replied_while_live = c.replied_at && *c.replied_at >= live_since->first;
    // Live since second 10 with a last reply at second 4, the age counts from 10. An age of
    // exactly the bound is still fresh.
    const steady_time fresh_at = replied_while_live ? *c.replied_at : live_since->first;
    if (now - fresh_at <= live_readout_bound)
        return std::nullopt;
    // Ages are measured on the steady clock, which setting the system's time does not disturb; the
    // answer is a wall time.
    return c.replied_wall ? c.replied_wall : live_since->second;
}
