// SPDX-License-Identifier: GPL-3.0-or-later
// The chart window: readings queued by whichever thread reports them, taken
// into the strip chart on the UI thread a frame at a time.
#include "chart_window.h"

#include "strip_chart.h"
#include "unit_setting.h"

#include <QTimer>
#include <QVBoxLayout>

#include <mutex>
#include <vector>

// Any thread: keeps the reports for the next frame.
class chart_window::feed : public reading_sink {
public:
    void take(const reading_report& report) override
    {
        std::lock_guard guard(mutex_);
        pending_.push_back(report);
    }
    // Empties the queue in one swap, so the lock is held briefly however many reports wait, and a
    // reporting thread is hardly delayed. Reports come out in the order they were queued.
    std::vector<reading_report> take_all()
    {
        std::vector<reading_report> taken;
        std::lock_guard guard(mutex_);
        taken.swap(pending_);
        return taken;
    }

private:
    // Guards pending_, which reporting threads fill while the UI thread empties it.
    std::mutex mutex_;
    std::vector<reading_report> pending_;
};

chart_window::chart_window(std::shared_ptr<reading_log> readings, QWidget* parent)
    : QWidget(parent, Qt::Window), readings_(std::move(readings)), feed_(std::make_shared<feed>()),
      chart_(new strip_chart), frames_(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Verimo chart"));
    chart_->set_span(span);
    chart_->set_distance_title(QStringLiteral("distance read"));
    chart_->set_join_readings(true);
    chart_->set_length_band(true);
    chart_->setAccessibleName(QStringLiteral("Chart of the last 60 seconds"));
    chart_->setAccessibleDescription(QStringLiteral(
        "Front and back distance read, the travelled length and the motor power, on one time axis ending now, "
        "with the sonar limit as a dashed line and marks where runs started and stopped and the link was lost."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart_);
    resize(640, 360);
    // The feed is subscribed rather than the window, so a report from another thread touches only
    // the locked queue and never a widget.
    readings_->subscribe(feed_);
    // Rounded up, so the frames never come more often than frames_per_second.
    frames_->setInterval((1000 + frames_per_second - 1) / frames_per_second);
    connect(frames_, &QTimer::timeout, this, qOverload<>(&chart_window::next_frame));
    // The interval works out at 1029 / 30 = 34 ms; plain 1000 / 30 would give 33 ms, slightly more
    // than 30 frames a second.
    frames_->start();
    next_frame();
}

chart_window::~chart_window()
{
    // Members outlive the destructor's body, so feed_ is still valid here.
    readings_->unsubscribe(feed_.get());
}

// Runs on the UI thread, once for each queued report. Every value is tested on its own: one that
// was not answered adds nothing, and the rest of the report still counts.
void chart_window::take(const reading_report& r)
{
    if (r.front_cm.answered())
        chart_->add_reading(true, r.at, static_cast<int>(*r.front_cm.value));
    if (r.back_cm.answered())
        chart_->add_reading(false, r.at, static_cast<int>(*r.back_cm.value));
    if (r.length_cm.answered())
        chart_->add_length(r.at, *r.length_cm.value);
    if (r.battery_mv.answered())
        chart_->set_note(QStringLiteral("battery %1 mV").arg(*r.battery_mv.value, 0, 'f', 0));
    switch (r.event) {
    case reading_event::start:
        run_going_ = true;
        // A start without a power value is drawn as 0.
        chart_->add_power(r.at, r.power_pct.value_or(0));
        chart_->add_limit(r.at, r.limit_cm);
        chart_->add_mark(r.at, QStringLiteral("start"));
        break;
    case reading_event::stop:
        run_going_ = false;
        // Power goes to 0 whatever the report carries, and the empty limit marks that none applies
        // from here on.
        chart_->add_power(r.at, 0);
        chart_->add_limit(r.at, std::nullopt);
        chart_->add_mark(r.at, QStringLiteral("stop"));
        break;
    case reading_event::link_lost:
        // run_going_ stays as it is: only a stop report ends the run here.
        chart_->add_mark(r.at, QStringLiteral("link lost"));
        break;
    default:
        break;
    }
}

void chart_window::next_frame()
{
    next_frame(std::chrono::steady_clock::now());
}

// The unit follows the main window's at every frame.
void chart_window::next_frame(std::chrono::steady_clock::time_point now)
{
    // Reports that arrive during the loop wait for the next frame.
    const std::vector<reading_report> reports = feed_->take_all();
    for (const reading_report& r : reports)
        take(r);
    const unit_setting units = current_unit_setting();
    chart_->set_distance_unit(QString::fromLatin1(mode_of(units.factor).unit_name), units.factor);
    chart_->set_now(now);
    // Rolling only needs frames while there is something to roll.
    const bool anything = !chart_->readings(true).empty() || !chart_->readings(false).empty()
                          || !chart_->lengths().empty() || !chart_->marks().empty();
    // A run under way keeps the chart repainting even before any reading, length or mark is held;
    // an empty, idle chart is left alone.
    if (!reports.empty() || run_going_ || anything)
        chart_->update();
}
