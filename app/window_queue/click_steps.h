// SPDX-License-Identifier: GPL-3.0-or-later
// A click as a chain of steps: each step's work runs on the link worker,
// then its continuation on the UI thread with the work's result, then the
// next step. The UI thread never waits for the brick, and a handler still
// reads in order: its steps are written one after the other.
#pragma once

#include "click_exchanges.h"

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

class click_steps_receiver;

class click_steps {
public:
    // The continuations are queued calls on window, which must outlive the
    // chain. ended is called on the UI thread once the chain is over; it may
    // destroy the chain. Every step shares the exchanges' one budget and one
    // give-up on a silent brick.
    click_steps(QObject* window, link_worker& worker, std::chrono::milliseconds budget, link_worker::rank priority,
                std::function<void()> ended);
    ~click_steps();
    click_steps(const click_steps&) = delete;
    click_steps& operator=(const click_steps&) = delete;

    // UI thread: adds a step after those already given. then gets the work's
    // result (if it has one) on the UI thread; a then that returns false ends
    // the chain there. The first step goes out at once.
    template <class Work, class Then>
    click_steps& step(Work work, Then then)
    {
        steps_.push_back([work = std::move(work), then = std::move(then)]() mutable -> continuation {
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                return [then]() mutable { return goes_on(then); };
            } else {
                return [then, result = work()]() mutable { return goes_on(then, result); };
            }
        });
        if (!under_way_)
            next();
        return *this;
    }

    // A step whose work's end is all the chain waits for.
    template <class Work>
    click_steps& step(Work work)
    {
        return step(std::move(work), [] {});
    }

    // UI thread: then runs once the steps before it are over, with no work of its own.
    template <class Then>
    click_steps& then(Then then)
    {
        return step([] {}, std::move(then));
    }

    // UI thread, from a continuation: the steps still to come give way to this one.
    template <class Work, class Then>
    void instead(Work work, Then then)
    {
        steps_.clear();
        step(std::move(work), std::move(then));
    }

private:
    // A step's work, run on the link worker; what it returns runs on the UI thread.
    using continuation = std::function<bool()>;
    using work_step = std::function<continuation()>;

    template <class Then, class... Result>
    static bool goes_on(Then& then, Result&... result)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Then&, Result&...>>) {
            then(result...);
            return true;
        } else {
            return then(result...);
        }
    }

    friend class click_steps_receiver;
    void next();
    // UI thread: the continuation of the step just done.
    void finish_step();

    std::function<void()> ended_;
    std::deque<work_step> steps_;
    bool under_way_ = false;
    // A step's continuation travels from the click's thread under this lock,
    // and the call that takes it is named: nothing the click's thread wrote
    // travels in the event itself.
    std::mutex finished_mutex_;
    continuation finished_;
    click_steps_receiver* const receiver_;
    click_exchanges exchanges_;
};

// Takes a click's continuations on the UI thread. A child of the window: it
// stays until the calls posted to it have come, and forgets its chain once
// the chain is gone.
class click_steps_receiver : public QObject {
    Q_OBJECT

public:
    click_steps_receiver(click_steps* steps, QObject* window) : QObject(window), steps_(steps) {}
    Q_INVOKABLE void take();
    void forget() { steps_ = nullptr; }

private:
    click_steps* steps_;
};
