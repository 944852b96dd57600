// SPDX-License-Identifier: GPL-3.0-or-later
// A click's exchanges with the brick, served by the link worker as requests
// of a click's rank, all under one policy: the UI thread waits in a local
// event loop, so the window goes on painting and running its timers while a
// reply takes its time (the first reply after a quiet line may begin 1.5 s
// late), and the handler still reads top to bottom.
#pragma once

#include "link_worker.h"

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>

class click_exchanges {
public:
    // The click gives up on a silent brick once for the whole click: one
    // missing reply is waited for, not one for each exchange; and on a slow
    // or busy one once the click has waited budget for replies in all. Its
    // waits give way to every stop.
    click_exchanges(link_worker& worker, std::chrono::milliseconds budget);
    click_exchanges(const click_exchanges&) = delete;
    click_exchanges& operator=(const click_exchanges&) = delete;

    // Runs work on the link worker and returns its result once it is done.
    template <class Work>
    auto run(Work work) -> std::invoke_result_t<Work>
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
            run_job(work);
        } else {
            std::invoke_result_t<Work> result{};
            run_job([&] { result = work(); });
            return result;
        }
    }

private:
    void run_job(std::function<void()> job);

    link_worker& worker_;
    const std::shared_ptr<exchange_policy> policy_;
};
