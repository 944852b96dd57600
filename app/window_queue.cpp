// Hands work from a drive run's thread to the UI thread through the event loop.
#include "window_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

void window_queue::post(task work)
{
    std::lock_guard guard(mutex_);
    if (closed_)
        return;
    const bool first = pending_.empty();
    pending_.push_back(std::move(work));
    // One queued call drains all; posting under the lock keeps a closed queue
    // (and a dying application) from being called on.
    if (first)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self = shared_from_this()] { self->apply_pending(); },
            Qt::QueuedConnection);
}

void window_queue::apply_pending()
{
    std::vector<task> tasks;
    {
        std::lock_guard guard(mutex_);
        if (closed_)
            return;
        tasks.swap(pending_);
    }
    for (task& work : tasks)
        work();
}

void window_queue::close()
{
    std::lock_guard guard(mutex_);
    closed_ = true;
    pending_.clear();
}
