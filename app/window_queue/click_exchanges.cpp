// SPDX-License-Identifier: GPL-3.0-or-later
// A click's exchanges on the link worker, the UI thread waiting in a local
// event loop meanwhile.
#include "click_exchanges.h"

#include <QEventLoop>
#include <QMetaObject>

#include <condition_variable>
#include <mutex>

namespace {

link_worker::policy click_policy(std::chrono::milliseconds budget)
{
    link_worker::policy p;
    p.priority = link_worker::rank::click;
    p.asked_by = "click";
    p.budget = budget;
    return p;
}

} // namespace

click_exchanges::click_exchanges(link_worker& worker, std::chrono::milliseconds budget)
    : worker_(worker), policy_(worker.policy_for(click_policy(budget)))
{
}

// Painting, timers, queued calls and the operator's input go on meanwhile;
// the window drops the presses and keys that come during a click.
void click_exchanges::run_job(std::function<void()> job)
{
    struct done_flag {
        std::mutex mutex;
        std::condition_variable set;
        bool done = false;
    };
    const auto done = std::make_shared<done_flag>();
    QEventLoop loop;
    QEventLoop* waiting = &loop;
    const bool queued = worker_.post(link_worker::rank::click, policy_, [done, &job, waiting](serial_link&) {
        job();
        // The loop lives until done is seen, so the call reaches it first.
        QMetaObject::invokeMethod(waiting, &QEventLoop::quit, Qt::QueuedConnection);
        std::lock_guard guard(done->mutex);
        done->done = true;
        done->set.notify_all();
    });
    // The worker has ended with the program: the click has nothing to do.
    if (!queued)
        return;
    loop.exec();
    // The loop also ends when the application quits; the job is waited for all the same.
    std::unique_lock guard(done->mutex);
    done->set.wait(guard, [&] { return done->done; });
}
