// SPDX-License-Identifier: GPL-3.0-or-later
// The stops in doubt, sent again pass after pass while the line is up.
#include "stop_retry.h"

#include "port_clock.h"

link_worker::policy stop_retry_thread::pass_policy() const
{
    link_worker::policy p = drive_thread::pass_policy();
    p.asked_by = "stop retry";
    return p;
}

// Between two passes it waits idle, so runs and clicks have the link.
link_intent::outcome stop_retry_thread::pass(serial_link&)
{
    if (!line_up())
        return outcome::over;
    const auto now = serial_port::now();
    if (now < next_pass_)
        return outcome::idle;
    owed_stops& stops = share().stops;
    // Asked first: a stop that did arrive is not sent again.
    stops.confirm_by_state();
    if (!stops.send_again())
        return outcome::over;
    next_pass_ = serial_port::now() + pause;
    return outcome::idle;
}
