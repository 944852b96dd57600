// Hands work from a drive run's thread to the UI thread through the event loop.
#include "window_queue.h"

#include <QMetaObject>
#include <QObject>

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
    // One queued call drains all; posting under the lock keeps a closed queue's
    // receiver from being called on. The call is named rather than a closure, so
    // nothing this thread wrote travels outside the lock-guarded queue.
    if (first)
        QMetaObject::invokeMethod(receiver_, "apply_run_changes", Qt::QueuedConnection);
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
