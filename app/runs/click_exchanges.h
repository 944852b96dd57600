// SPDX-License-Identifier: GPL-3.0-or-later
// A click's exchanges with the brick, on a thread of their own: the UI thread
// waits in a local event loop, so the window goes on painting and running its
// timers while a reply takes its time (the first reply after a quiet line may
// begin 1.5 s late), and the handler still reads top to bottom.
#pragma once

#include "serial_link.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

class click_exchanges {
public:
    // The thread gives up on a silent brick once for the whole click: one
    // missing reply is waited for, not one for each exchange; and on a slow
    // or busy one once the click has waited budget for replies in all. While
    // give_way is true its waits for replies end at once, as missing: a drive
    // run's stop waiting for the link goes out before a click's reading.
    click_exchanges(serial_link& link, std::chrono::milliseconds budget, const std::atomic<bool>& give_way);
    ~click_exchanges();
    click_exchanges(const click_exchanges&) = delete;
    click_exchanges& operator=(const click_exchanges&) = delete;

    // Runs work on the click's thread and returns its result once it is done.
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
    void serve(serial_link& link, std::chrono::milliseconds budget, const std::atomic<bool>& give_way);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool done_ = false;
    bool ending_ = false;
    std::thread thread_;
};
