// SPDX-License-Identifier: GPL-3.0-or-later
// The window of the simulated brick: the track, the chart of the last 30
// seconds, the telegram log and the live controls. It takes what the serving
// thread hands over at most 60 times a second and never waits for the server.
#pragma once

#include "sim_server.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

class QSplitter;
class QTableView;
class live_controls;
class strip_chart;
class telegram_log;
class track_view;

class sim_view : public QWidget {
    Q_OBJECT

public:
    // 30 frames a second for the track, half the most it may take; the others follow less often.
    static constexpr std::chrono::milliseconds frame_period{33};
    static constexpr std::chrono::milliseconds chart_period{50};
    static constexpr std::chrono::milliseconds log_period{100};
    static constexpr std::chrono::milliseconds controls_period{200};

    explicit sim_view(sim_server& server, QWidget* parent = nullptr);
    // Closing the window lets go of the watch: the server stops handing over.
    ~sim_view() override;

    // Takes what the server handed over since the last frame and shows it.
    void pull();

    // The newest snapshot the window took (the watch keeps it until the next).
    const sim_snapshot& world() const { return watch_->snapshot(); }
    track_view* track() const { return track_; }
    strip_chart* chart() const { return chart_; }
    telegram_log* log() const { return log_; }
    QTableView* log_table() const { return log_table_; }
    live_controls* controls() const { return controls_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // What the log needs to show its times, directions and meanings whole.
    int log_width() const;
    void take_exchanges();
    void show_log();

    std::shared_ptr<sim_watch> watch_;
    sim_snapshot::clock::time_point chart_shown_{}, log_shown_{}, controls_shown_{};
    QTimer frames_;
    QSplitter* world_panes_;
    QSplitter* panes_ = nullptr;
    track_view* track_;
    strip_chart* chart_;
    telegram_log* log_;
    QTableView* log_table_;
    live_controls* controls_;
};
