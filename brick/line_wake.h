// SPDX-License-Identifier: GPL-3.0-or-later
// When a serial line is awake and when it wakes: a line that carried nothing
// for a quiet second may have gone to sleep (a wireless link in power saving,
// a brick that dozes), and the first reply after it may begin late. The link
// keeps its reply bounds by it; the link fuzz target's oracle feeds one from
// its scripted port's clock and traffic and holds the link to its bounds.
#pragma once

#include <chrono>
#include <cstdint>

class line_wake {
public:
    using time_point = std::chrono::steady_clock::time_point;

    // A reply that has not begun within this counts as missing on an awake line.
    static constexpr std::chrono::milliseconds reply_start_timeout{500};
    // A line that carried nothing this long wakes with the next telegram.
    static constexpr std::chrono::milliseconds quiet_line{1000};
    // The first reply after a quiet line may begin this long after the
    // telegram that woke it.
    static constexpr std::chrono::milliseconds waking_reply_start_timeout{1500};

    // A line just opened: the first telegram wakes it.
    void reset();
    // A telegram went out at now: after a quiet line it wakes the line afresh,
    // whether it wants a reply or not.
    void note_telegram_out(time_point now);
    // A read that ended at now took bytes bytes: any byte means the line is awake.
    void note_reply_in(time_point now, std::uint32_t bytes);
    // From a telegram that woke a quiet line until a reply byte comes.
    bool waking() const { return waking_; }
    // How long a reply awaited from now may still take to begin: while the
    // line wakes, until the waking bound of the telegram that woke it, and
    // never less than an awake line's bound.
    std::chrono::milliseconds start_bound(time_point now) const;

private:
    // The distant past after a reset, so the first telegram counts as after a quiet line.
    time_point last_traffic_{};
    time_point woken_at_{};
    bool waking_ = false;
};
