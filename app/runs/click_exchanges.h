// SPDX-License-Identifier: GPL-3.0-or-later
// A click's exchanges with the brick, on a thread of their own: the UI thread
// hands each step's work to it and goes back to its event loop, so the window
// goes on painting and running its timers while a reply takes its time (the
// first reply after a quiet line may begin 1.5 s late).
#pragma once

#include "serial_link.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class click_exchanges {
public:
    // The thread gives up on a silent brick once for the whole click: one
    // missing reply is waited for, not one for each exchange; and on a slow
    // or busy one once the click has waited budget for replies in all. While
    // give_way is true its waits for replies end at once, as missing: a drive
    // run's stop waiting for the link goes out before a click's reading.
    click_exchanges(serial_link& link, std::chrono::milliseconds budget, const std::atomic<bool>& give_way);
    // Lets the job under way finish; jobs not begun are dropped.
    ~click_exchanges();
    click_exchanges(const click_exchanges&) = delete;
    click_exchanges& operator=(const click_exchanges&) = delete;

    // Any thread: job runs on the click's thread, after the jobs submitted
    // before it. Every exchange of the click passes through here.
    void submit(std::function<void()> job);

private:
    void serve(serial_link& link, std::chrono::milliseconds budget, const std::atomic<bool>& give_way);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool ending_ = false;
    std::thread thread_;
};
