// SPDX-License-Identifier: GPL-3.0-or-later
// A click's chain of steps: work on the link worker, continuations on the UI thread.
#include "click_steps.h"

#include <QMetaObject>

click_steps::click_steps(QObject* window, link_worker& worker, std::chrono::milliseconds budget,
                         link_worker::rank priority, std::function<void()> ended)
    : ended_(std::move(ended)), window_(window), exchanges_(worker, budget, priority)
{
}

void click_steps::next()
{
    if (steps_.empty()) {
        under_way_ = false;
        // Last: ended may destroy the chain.
        ended_();
        return;
    }
    under_way_ = true;
    work_step work = std::move(steps_.front());
    steps_.pop_front();
    exchanges_.submit([this, work = std::move(work)]() mutable {
        continuation then = work();
        QMetaObject::invokeMethod(
            window_, [this, then = std::move(then)]() mutable { finish_step(then); }, Qt::QueuedConnection);
    });
}

void click_steps::finish_step(continuation& then)
{
    if (!then())
        steps_.clear();
    next();
}
