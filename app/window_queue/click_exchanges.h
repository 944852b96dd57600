// SPDX-License-Identifier: GPL-3.0-or-later
// A click's exchanges with the brick, served by the link worker as requests
// of the click's rank, all under the click's one policy: the UI thread hands
// each step's work to the worker and goes back to its event loop, so the
// window goes on painting and running its timers while a reply takes its time
// (the first reply after a quiet line may begin 1.5 s late).
#pragma once

#include "link_worker.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class click_exchanges {
public:
    // The click gives up on a silent brick once for the whole click: one
    // missing reply is waited for, not one for each exchange; and on a slow
    // or busy one once the click has waited budget for replies in all. A
    // click's waits give way to every stop; a stop's (rank stop) to nothing.
    click_exchanges(link_worker& worker, std::chrono::milliseconds budget,
                    link_worker::rank priority = link_worker::rank::click);
    // Lets the job under way finish; jobs not begun are dropped.
    ~click_exchanges();
    click_exchanges(const click_exchanges&) = delete;
    click_exchanges& operator=(const click_exchanges&) = delete;

    // Any thread: job runs on the link worker, after the jobs submitted
    // before it. Every exchange of the click passes through here.
    void submit(std::function<void()> job);

private:
    // What the click's jobs on the worker and the click itself share.
    struct jobs_state {
        std::mutex mutex;
        std::condition_variable idle;
        bool dropped = false;
        bool running = false;
    };

    link_worker& worker_;
    const link_worker::rank priority_;
    const std::shared_ptr<exchange_policy> policy_;
    const std::shared_ptr<jobs_state> jobs_ = std::make_shared<jobs_state>();
};
