// SPDX-License-Identifier: GPL-3.0-or-later
// One reading the program took, as it is reported to whoever watches: what
// took it, when, and each value in centimetres, percent or millivolts, or
// why there is none (not asked for, or asked with no reply).
#pragma once

#include <chrono>
#include <optional>

enum class reading_event { connect, update, reset, start, run, stop, link_lost, disconnect };

// The event's name in a recording: one lower-case word.
const char* event_name(reading_event event);

// A value that was asked for got a reply, or did not; one not asked for is neither.
struct reading_value {
    bool asked = false;
    std::optional<double> value;

    static reading_value of(double v) { return {true, v}; }
    static reading_value no_reply() { return {true, std::nullopt}; }
    bool answered() const { return value.has_value(); }
    bool unanswered() const { return asked && !value; }
};

struct reading_report {
    reading_report(reading_event e = reading_event::update) : event(e) {}

    reading_event event;
    // Set by the log when left empty: the moment it was reported.
    std::chrono::system_clock::time_point wall{};
    std::chrono::steady_clock::time_point at{};
    reading_value front_cm;
    reading_value back_cm;
    reading_value length_cm;
    reading_value battery_mv;
    // The motor's power a run drives with (signed by direction); none outside a run.
    std::optional<int> power_pct;
    // A sonar-limited run's limit, in centimetres.
    std::optional<double> limit_cm;

    // Anything the brick answered in it.
    bool answered() const
    {
        return front_cm.answered() || back_cm.answered() || length_cm.answered() || battery_mv.answered();
    }
};
