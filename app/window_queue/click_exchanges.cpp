// SPDX-License-Identifier: GPL-3.0-or-later
// A click's exchanges on the link worker, in the order they were submitted.
#include "click_exchanges.h"

namespace {

link_worker::policy click_policy(std::chrono::milliseconds budget, link_worker::rank priority)
{
    link_worker::policy p;
    p.priority = priority;
    p.asked_by = priority == link_worker::rank::stop ? "Stop" : "click";
    p.budget = budget;
    return p;
}

} // namespace

// One policy for all the click's steps: one budget and one give-up.
click_exchanges::click_exchanges(link_worker& worker, std::chrono::milliseconds budget, link_worker::rank priority)
    : worker_(worker), priority_(priority), policy_(worker.policy_for(click_policy(budget, priority)))
{
}

click_exchanges::~click_exchanges()
{
    std::unique_lock guard(jobs_->mutex);
    jobs_->dropped = true;
    jobs_->idle.wait(guard, [this] { return !jobs_->running; });
}

void click_exchanges::submit(std::function<void()> job)
{
    worker_.post(priority_, policy_, [jobs = jobs_, job = std::move(job)](serial_link&) {
        {
            std::lock_guard guard(jobs->mutex);
            if (jobs->dropped)
                return;
            jobs->running = true;
        }
        job();
        std::lock_guard guard(jobs->mutex);
        jobs->running = false;
        jobs->idle.notify_all();
    });
}
