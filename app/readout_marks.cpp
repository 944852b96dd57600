// SPDX-License-Identifier: GPL-3.0-or-later
// The stale marks on the readouts and the status box's last answer.
#include "readout_marks.h"

#include "memo.h"
#include "remote_state.h"
#include "status_hint.h"

#include <QCheckBox>
#include <QDateTime>
#include <QTimer>

// Turns the shared freshness record into what the operator sees, polled by a timer. Each look
// decides for a readout whether a run keeps it live, asks since when its value is old, and has the
// memo changed only if the resulting text differs. The status hint likewise changes only with the
// time of the last answer.
QString clock_text(std::chrono::system_clock::time_point at)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

// The palettes are copied before the first look can grey a memo, so mark has the fresh colours to
// return to.
readout_marks::readout_marks(std::shared_ptr<readout_freshness> freshness, controls c, QObject* parent)
    : QObject(parent), freshness_(std::move(freshness)), controls_(c),
      readouts_{readout_state{readout::front, c.front, c.front->palette(), {}},
                readout_state{readout::back, c.back, c.back->palette(), {}},
                readout_state{readout::length, c.length, c.length->palette(), {}}}
{
    auto* timer = new QTimer(this);
    timer->setInterval(look_period_ms);
    connect(timer, &QTimer::timeout, this, &readout_marks::look);
    timer->start();
    look();
}

// The facing sensor's memo is live while Update Sonar is checked, the length
// while Update length is.
bool readout_marks::live_in_run(const readout_state& r) const
{
    if (!freshness_->run_going())
        return false;
    if (r.which == readout::length)
        return controls_.update_length->isChecked();
    return controls_.update_sonar->isChecked() && state().active_display.load() == r.display;
}

void readout_marks::look()
{
    const auto now = std::chrono::steady_clock::now();
    for (readout_state& r : readouts_) {
        // The start is kept while the readout stays live; set anew at each look it would equal
        // now, and no age would build up.
        if (!live_in_run(r))
            r.live_since.reset();
        else if (!r.live_since)
            r.live_since = std::pair{now, std::chrono::system_clock::now()};
        mark(r, readout_freshness::old_since(freshness_->of(r.which), r.live_since, now));
    }
    const auto answered = freshness_->brick_last_answered();
    // The outer optional is empty until the first look, so the text for no answer is written once
    // too.
    if (answered_shown_ && *answered_shown_ == answered)
        return;
    answered_shown_ = answered;
    const QString last_answer = answered ? QStringLiteral("The brick last answered at %1").arg(clock_text(*answered))
                                         : QStringLiteral("The brick has not answered yet");
    controls_.status->set(status_hint::part::last_answer, last_answer);
}

void readout_marks::mark(readout_state& r, std::optional<readout_freshness::wall_time> old_since)
{
    const QString description = old_since ? QStringLiteral("no reply since %1").arg(clock_text(*old_since)) : QString();
    // Whole seconds are compared: 14:03:12.100 and 14:03:12.900 give one text and leave the memo
    // alone.
    if (r.display->accessibleDescription() == description)
        return;
    r.display->setAccessibleDescription(description);
    r.display->setToolTip(description);
    // Built from the fresh palette, so an empty old_since restores it.
    QPalette shown = r.fresh_palette;
    if (old_since)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            shown.setColor(group, QPalette::Text, Qt::gray);
    r.display->setPalette(shown);
}
