// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests of a faulty or vanishing brick: a watch on the UI thread
// that tells whether the window kept answering, a model that stands still, a
// window connected for a run with both readouts live, and the check that the
// readouts follow the brick again once it is sound.
#pragma once

#include "drive_run_support.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// The block tacho count the brick reports in these tests, which shows as 10 cm.
constexpr int faulty_run_tacho_count = 400;

// Watches the UI thread while it lives: a timer asks a widget to repaint every
// few milliseconds, and the longest pause between two paints is noted. A UI
// thread held by the link leaves a long pause.
class ui_watch : public QObject {
public:
    explicit ui_watch(QWidget* widget);
    ~ui_watch() override;

    int paints() const { return paints_; }
    qint64 longest_pause_ms() const;
    // Empty when the window repainted at least once and never paused as long
    // as pause_bound_ms; else what it did.
    QString stall(qint64 pause_bound_ms) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QTimer timer_;
    QElapsedTimer since_paint_;
    QElapsedTimer watched_for_;
    qint64 longest_pause_ms_ = 0;
    int paints_ = 0;
};

// Empty when the window kept repainting, with no pause of a second, while the
// test waited wait_ms in the event loop; else what it did. A faulty exchange
// holds the link for half a second or more, so a window waiting for the link
// would pause longer.
QString window_stall(TForm1& form, int wait_ms);

// Scripted front readings; the count stays where it is set, however the motor turns.
sim_options still_model(std::vector<int> front);
// Connects and sets the limit, with both readouts live and a block tacho count
// that shows as 10 cm.
[[nodiscard]] bool connect_for_a_faulty_run(window_fixture& fixture, const QString& limit);
// The brick plays no fault any more.
void clear_faults(fixture_brick& brick);
// The Update buttons read what the brick reports now.
void check_readouts_follow_the_brick(window_fixture& fixture);
