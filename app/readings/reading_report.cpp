// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the events that take readings, as a recording writes them.
#include "reading_report.h"

const char* event_name(reading_event event)
{
    switch (event) {
    case reading_event::connect: return "connect";
    case reading_event::update: return "update";
    case reading_event::reset: return "reset";
    case reading_event::start: return "start";
    case reading_event::run: return "run";
    case reading_event::stop: return "stop";
    case reading_event::link_lost: return "link_lost";
    case reading_event::disconnect: return "disconnect";
    }
    return "?";
}
