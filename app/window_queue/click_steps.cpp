// SPDX-License-Identifier: GPL-3.0-or-later
// A click's chain of steps: work on the link worker, continuations on the UI thread.
#include "click_steps.h"

#include <QMetaObject>

click_steps::click_steps(QObject* window, link_worker& worker, std::chrono::milliseconds budget,
                         link_worker::rank priority, std::function<void()> ended)
    : ended_(std::move(ended)), receiver_(new click_steps_receiver(this, window)), exchanges_(worker, budget, priority)
{
}

// A call already posted finds the receiver without a chain; it goes later.
click_steps::~click_steps()
{
    receiver_->forget();
    receiver_->deleteLater();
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
        std::lock_guard guard(finished_mutex_);
        finished_ = std::move(then);
        QMetaObject::invokeMethod(receiver_, "take", Qt::QueuedConnection);
    });
}

void click_steps::finish_step()
{
    continuation then;
    {
        std::lock_guard guard(finished_mutex_);
        then.swap(finished_);
    }
    if (!then())
        steps_.clear();
    next();
}

void click_steps_receiver::take()
{
    if (steps_)
        steps_->finish_step();
}
