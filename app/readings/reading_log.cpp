// SPDX-License-Identifier: GPL-3.0-or-later
// Hands each reading to the subscribers, in the order reported.
#include "reading_log.h"

#include <algorithm>

void reading_log::report(reading_report report)
{
    if (report.at == std::chrono::steady_clock::time_point{})
        report.at = std::chrono::steady_clock::now();
    if (report.wall == std::chrono::system_clock::time_point{})
        report.wall = std::chrono::system_clock::now();
    // Held over the delivery, so every sink sees the reports in one order and
    // none after it has left.
    std::lock_guard guard(mutex_);
    for (const auto& sink : sinks_)
        sink->take(report);
}

void reading_log::subscribe(std::shared_ptr<reading_sink> sink)
{
    std::lock_guard guard(mutex_);
    sinks_.push_back(std::move(sink));
}

void reading_log::unsubscribe(const reading_sink* sink)
{
    std::lock_guard guard(mutex_);
    std::erase_if(sinks_, [sink](const auto& s) { return s.get() == sink; });
}
