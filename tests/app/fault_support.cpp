// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests of a faulty or vanishing brick.
#include "fault_support.h"

#include "memo.h"

#include <QEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int repaint_period_ms = 20;

} // namespace

// Asks for a repaint every 20 ms and times the paint events that really come. A blocked event loop
// delivers none, so the pause between paints shows how long the window hung.
ui_watch::ui_watch(QWidget* widget) : widget_(widget)
{
    widget_->installEventFilter(this);
    connect(&timer_, &QTimer::timeout, widget_, [this] { widget_->update(); });
    timer_.start(repaint_period_ms);
    since_paint_.start();
    watched_for_.start();
}

ui_watch::~ui_watch()
{
    widget_->removeEventFilter(this);
}

qint64 ui_watch::longest_pause_ms() const
{
    // The time since the last paint counts too, or a hang that is still going on would be missed.
    return std::max(longest_pause_ms_, since_paint_.elapsed());
}

QString ui_watch::stall(qint64 pause_bound_ms) const
{
    // An empty text means no stall. A widget that was never painted counts as stalled, and so does
    // a pause of exactly the bound.
    if (paints_ > 0 && longest_pause_ms() < pause_bound_ms)
        return {};
    return QStringLiteral("%1 paints in %2 ms, longest pause %3 ms")
        .arg(paints_)
        .arg(watched_for_.elapsed())
        .arg(longest_pause_ms());
}

bool ui_watch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_ && event->type() == QEvent::Paint) {
        // restart() returns the time since the last paint and starts the next pause in one step.
        longest_pause_ms_ = std::max(longest_pause_ms_, since_paint_.restart());
        ++paints_;
    }
    // Returning true would swallow the event and the widget would not be painted.
    return false;
}

QString window_stall(TForm1& form, int wait_ms)
{
    constexpr qint64 longest_pause_allowed_ms = 1000;
    ui_watch watch(form.battery_level);
    // qWait() keeps the event loop running, which the watch's timer and the paints need.
    QTest::qWait(wait_ms);
    return watch.stall(longest_pause_allowed_ms);
}

sim_options still_model(std::vector<int> front)
{
    // The back sensor keeps the default reading of scripted().
    sim_options options = scripted(std::move(front));
    options.counts_per_second_per_power = 0.0;
    return options;
}

bool connect_for_a_faulty_run(window_fixture& fixture, const QString& limit)
{
    // Set before connecting, so the count is in place when the run begins.
    fixture.brick().set_block_tacho_count(0, faulty_run_tacho_count);
    return connect_for_a_run(fixture, {.limit = limit, .update_sonar = true});
}

void clear_faults(fixture_brick& brick)
{
    brick.set_silent(false);
    // The two set to -1 are off at that value, not at 0.
    brick.set_silent_after(-1);
    brick.set_cut_replies(-1);
    brick.set_reply_delay(0);
    brick.set_stray_bytes(0);
    brick.set_stay_busy(false);
    brick.set_garbage(false);
}

void check_readouts_follow_the_brick(window_fixture& fixture)
{
    TForm1& form = fixture.form();
    // The new reading is set before the click that asks for it. A wrong distance ends the check
    // here, before the length is asked for.
    fixture.brick().set_readings(0, {33});
    fixture.click(form.get_distance_front);
    QCOMPARE(form.distance_front->text(), QStringLiteral("33"));
    fixture.click(form.get_length);
    QCOMPARE(form.show_length->text(), QStringLiteral("10"));
}
