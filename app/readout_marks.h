// SPDX-License-Identifier: GPL-3.0-or-later
// Marks a readout whose value is old: its text turns grey and its accessible
// description (and tooltip) says since when the brick has not replied for
// it; both clear with the next fresh value. Old means a reading that got no
// reply, or no reading for more than a second while a run keeps the readout
// live. The status box's tooltip says when the brick last answered.
#pragma once

#include "readout_freshness.h"

#include <QObject>
#include <QPalette>

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class memo;
class status_hint;

class readout_marks : public QObject {
    Q_OBJECT

public:
    struct controls {
        memo* front;
        memo* back;
        memo* length;
        QCheckBox* update_sonar;
        QCheckBox* update_length;
        // The status box's hint, whose last-answer part the marks keep.
        status_hint* status;
    };
    // How often the marks are looked at; an old value shows within this of the bound.
    static constexpr int look_period_ms = 100;

    readout_marks(std::shared_ptr<readout_freshness> freshness, controls c, QObject* parent);

    // Looks at every readout now (the timer does so too).
    void look();

private:
    struct readout_state {
        readout which;
        memo* display;
        QPalette fresh_palette;
        std::optional<std::pair<readout_freshness::steady_time, readout_freshness::wall_time>> live_since;
    };
    bool live_in_run(const readout_state& r) const;
    void mark(readout_state& r, std::optional<readout_freshness::wall_time> old_since);

    const std::shared_ptr<readout_freshness> freshness_;
    const controls controls_;
    std::array<readout_state, 3> readouts_;
    // The last answer the status hint tells of; its text is made only when it changes.
    std::optional<std::optional<readout_freshness::wall_time>> answered_shown_;
};

// A wall time as the operator's clock shows it: 14:03:12.
QString clock_text(std::chrono::system_clock::time_point at);
