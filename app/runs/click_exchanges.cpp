// SPDX-License-Identifier: GPL-3.0-or-later
// A click's exchanges on a thread of their own, the UI thread waiting in a
// local event loop meanwhile.
#include "click_exchanges.h"

#include <QEventLoop>
#include <QMetaObject>

click_exchanges::click_exchanges(serial_link& link, std::chrono::milliseconds budget,
                                 const std::atomic<bool>& give_way)
    : thread_([this, &link, budget, &give_way] { serve(link, budget, give_way); })
{
}

click_exchanges::~click_exchanges()
{
    {
        std::lock_guard guard(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void click_exchanges::serve(serial_link& link, std::chrono::milliseconds budget, const std::atomic<bool>& give_way)
{
    serial_link::give_up_when_silent give_up(link, budget);
    serial_link::stop_waiting_when yield(link, give_way);
    std::unique_lock guard(mutex_);
    for (;;) {
        changed_.wait(guard, [this] { return job_ || ending_; });
        if (!job_)
            return;
        const std::function<void()> job = std::move(job_);
        job_ = nullptr;
        guard.unlock();
        job();
        guard.lock();
        done_ = true;
        changed_.notify_all();
    }
}

// Painting, timers, queued calls and the operator's input go on meanwhile;
// the window drops the presses and keys that come during a click.
void click_exchanges::run_job(std::function<void()> job)
{
    QEventLoop loop;
    {
        std::lock_guard guard(mutex_);
        done_ = false;
        job_ = [this, job = std::move(job), &loop] {
            job();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        };
    }
    changed_.notify_all();
    loop.exec();
    // The loop also ends when the application quits; the job is waited for all the same.
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] { return done_; });
}
