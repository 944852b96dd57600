// SPDX-License-Identifier: GPL-3.0-or-later
// Where every reading the program takes is reported, from the UI thread and
// from the drive runs' threads alike, and handed on to its subscribers (the
// stale marks, the chart, a recording).
#pragma once

#include "reading_report.h"

#include <memory>
#include <mutex>
#include <vector>

// A subscriber. take() is called on the reporting thread, one report at a
// time: it must return at once (queue the report, never write a file or wait
// for another thread), as a drive run may be the caller.
class reading_sink {
public:
    virtual ~reading_sink() = default;
    virtual void take(const reading_report& report) = 0;
};

class reading_log {
public:
    // Any thread. Stamps the report's times when left empty.
    void report(reading_report report);
    void subscribe(std::shared_ptr<reading_sink> sink);
    // No report reaches the sink once this returns.
    void unsubscribe(const reading_sink* sink);

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<reading_sink>> sinks_;
};
