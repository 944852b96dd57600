// SPDX-License-Identifier: GPL-3.0-or-later
// When a serial line is awake and when it wakes, and the reply start bound that follows.
#include "line_wake.h"

#include <algorithm>

void line_wake::reset()
{
    last_traffic_ = {};
    waking_ = false;
}

void line_wake::note_telegram_out(time_point now)
{
    // Afresh after every quiet second: a telegram that wanted no reply marks
    // the line waking too, and no reply came to clear that mark since.
    if (now - last_traffic_ >= quiet_line) {
        waking_ = true;
        woken_at_ = now;
    }
    last_traffic_ = now;
}

void line_wake::note_reply_in(time_point now, std::uint32_t bytes)
{
    if (bytes == 0)
        return;
    last_traffic_ = now;
    waking_ = false;
}

// A telegram sent while the line wakes (a query right behind a command that
// woke it) waits for the same wake: its reply's start is bounded from the
// waking telegram.
std::chrono::milliseconds line_wake::start_bound(time_point now) const
{
    using std::chrono::milliseconds;
    if (!waking_)
        return reply_start_timeout;
    return std::max(milliseconds(reply_start_timeout),
                    std::chrono::duration_cast<milliseconds>(woken_at_ + waking_reply_start_timeout - now));
}
