// SPDX-License-Identifier: GPL-3.0-or-later
// Hands work from a drive run's thread to the UI thread through the event loop.
#include "window_queue.h"

#include <QMetaObject>

std::shared_ptr<window_queue> window_queue::create(QObject* window)
{
    std::shared_ptr<window_queue> queue(new window_queue);
    queue->drainer_ = new window_queue_drainer(queue, window);
    return queue;
}

void window_queue::post(task work)
{
    post_replacing(nullptr, std::move(work));
}

void window_queue::post_replacing(const QObject* control, task work)
{
    std::lock_guard guard(mutex_);
    if (closed_)
        return;
    if (control)
        std::erase_if(pending_, [control](const entry& e) { return e.control == control; });
    pending_.push_back({control, std::move(work)});
    schedule_drain();
}

// One queued call drains all; posting under the lock keeps a closed queue's
// drainer from being called on. The call is named rather than a closure, so
// nothing this thread wrote travels outside the lock-guarded queue.
void window_queue::schedule_drain()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(drainer_, "drain", Qt::QueuedConnection);
}

void window_queue::apply_pending()
{
    std::vector<entry> tasks;
    {
        std::lock_guard guard(mutex_);
        scheduled_ = false;
        if (closed_ || held_)
            return;
        tasks.swap(pending_);
    }
    for (entry& e : tasks)
        e.work();
}

void window_queue::hold(bool on)
{
    std::lock_guard guard(mutex_);
    held_ = on;
    if (!held_ && !pending_.empty() && !closed_)
        schedule_drain();
}

void window_queue::close()
{
    std::lock_guard guard(mutex_);
    closed_ = true;
    pending_.clear();
}

window_queue_drainer::window_queue_drainer(std::shared_ptr<window_queue> queue, QObject* window)
    : QObject(window), queue_(std::move(queue))
{
}

void window_queue_drainer::drain()
{
    queue_->apply_pending();
}
