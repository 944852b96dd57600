// SPDX-License-Identifier: GPL-3.0-or-later
// How fresh each readout's value is, from the readings reported: when it
// last got a reply, whether a reading since went unanswered, whether a run
// is going, and when the brick last answered anything.
#pragma once

#include "reading_log.h"

#include <chrono>
#include <mutex>
#include <optional>

enum class readout { front, back, length };

// A value not refreshed for longer than this while a run keeps it live is old.
constexpr std::chrono::seconds live_readout_bound{1};

class readout_freshness : public reading_sink {
public:
    using wall_time = std::chrono::system_clock::time_point;
    using steady_time = std::chrono::steady_clock::time_point;

    struct channel {
        std::optional<wall_time> replied_wall;
        std::optional<steady_time> replied_at;
        // The first reading since that reply that got none.
        std::optional<wall_time> unanswered_since;
    };

    void take(const reading_report& report) override;

    channel of(readout which) const;
    std::optional<wall_time> brick_last_answered() const;
    // A run has started its motor and not yet stopped it.
    bool run_going() const;

    // Since when the readout's value is old, or none while it is fresh: the
    // time of its last reply (of the reading that went unanswered when it
    // never had one). live_since: since when a run keeps it live, if it does.
    static std::optional<wall_time> old_since(const channel& c, std::optional<std::pair<steady_time, wall_time>> live_since,
                                              steady_time now);

private:
    void note(channel& c, const reading_value& v, const reading_report& report);

    mutable std::mutex mutex_;
    channel front_;
    channel back_;
    channel length_;
    std::optional<wall_time> last_answer_;
    int runs_going_ = 0;
};
