// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window: the last 60 seconds of the readings the program takes
// (both distances, the travelled length, the motor's power, the battery's
// millivolts), in the main window's unit, with the limit of a sonar-limited
// run and marks where runs started and ended and where the link was lost.
// It shows only what the program reads anyway: it asks the brick for nothing.
#pragma once

#include "reading_log.h"

#include <QWidget>

#include <chrono>
#include <memory>

class QTimer;
class strip_chart;

class chart_window : public QWidget {
    Q_OBJECT

public:
    // The chart repaints at most this often, however fast readings come.
    static constexpr int frames_per_second = 30;
    static constexpr std::chrono::seconds span{60};

    explicit chart_window(std::shared_ptr<reading_log> readings, QWidget* parent = nullptr);
    ~chart_window() override;

    strip_chart* chart() const { return chart_; }
    // Takes the readings reported since the last frame and repaints if
    // anything changed; the chart's right edge moves to now.
    void next_frame();
    void next_frame(std::chrono::steady_clock::time_point now);

private:
    class feed;
    void take(const reading_report& report);

    const std::shared_ptr<reading_log> readings_;
    const std::shared_ptr<feed> feed_;
    strip_chart* chart_;
    QTimer* frames_;
    bool run_going_ = false;
};
