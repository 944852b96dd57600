// SPDX-License-Identifier: GPL-3.0-or-later
// A click's exchanges on a thread of their own, in the order they were submitted.
#include "click_exchanges.h"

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
        jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void click_exchanges::submit(std::function<void()> job)
{
    {
        std::lock_guard guard(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

// The scopes live as long as the thread: one budget and one give-up for all
// the click's steps.
void click_exchanges::serve(serial_link& link, std::chrono::milliseconds budget, const std::atomic<bool>& give_way)
{
    serial_link::give_up_when_silent give_up(link, budget);
    serial_link::stop_waiting_when yield(link, give_way);
    std::unique_lock guard(mutex_);
    for (;;) {
        changed_.wait(guard, [this] { return !jobs_.empty() || ending_; });
        if (jobs_.empty())
            return;
        const std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        guard.unlock();
        job();
        guard.lock();
    }
}
