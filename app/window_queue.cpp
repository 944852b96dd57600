// Hands work from a drive run's thread to the UI thread through the event loop.
#include "window_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

void window_queue::post(task work)
{
    post_replacing(nullptr, std::move(work));
}

void window_queue::post_replacing(const void* target, task work)
{
    std::lock_guard guard(mutex_);
    if (closed_)
        return;
    if (target)
        std::erase_if(pending_, [target](const entry& e) { return e.target == target; });
    pending_.push_back({target, std::move(work)});
    const bool first = !scheduled_;
    scheduled_ = true;
    // One queued call drains all; posting under the lock keeps a closed queue
    // (and a dying application) from being called on.
    if (first)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self = shared_from_this()] { self->apply_pending(); },
            Qt::QueuedConnection);
}

void window_queue::apply_pending()
{
    std::vector<entry> tasks;
    {
        std::lock_guard guard(mutex_);
        scheduled_ = false;
        if (closed_)
            return;
        tasks.swap(pending_);
    }
    for (entry& e : tasks)
        e.work();
}

void window_queue::close()
{
    std::lock_guard guard(mutex_);
    closed_ = true;
    pending_.clear();
}
