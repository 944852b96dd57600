// SPDX-License-Identifier: GPL-3.0-or-later
// The link's owner: requests served one at a time in rank order, a stop
// first and cutting short the wait under way, a run held pass after pass
// until its finish, and the end that serves the stops and drops the rest.
#include "link_on_peer.h"
#include "link_worker.h"
#include "seconds_since.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

using bytes = scripted_peer::bytes;
using std::chrono::milliseconds;

const double start_timeout_s = std::chrono::duration<double>(serial_link::reply_start_timeout).count();

link_worker::policy asked(link_worker::rank priority, const char* who)
{
    link_worker::policy p;
    p.priority = priority;
    p.asked_by = who;
    return p;
}

// What the worker served, in order, from its own thread.
class served_log {
public:
    void add(std::string what)
    {
        std::lock_guard guard(mutex_);
        served_.push_back(std::move(what));
    }
    std::vector<std::string> served() const
    {
        std::lock_guard guard(mutex_);
        return served_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> served_;
};

class worker_on_peer : public link_on_peer {
protected:
    // A battery query whose reply never comes, unless cut short: the line is
    // awake, so it waits the awake start bound.
    link_worker::job unanswered_query(const char* name, double* took = nullptr)
    {
        return [this, name, took](serial_link& l) {
            const auto start = std::chrono::steady_clock::now();
            request(&l, battery_telegram.data(), static_cast<int>(battery_telegram.size()), 8);
            if (took)
                *took = seconds_since(start);
            log.add(name);
        };
    }
    link_worker::job noted(const char* name)
    {
        return [this, name](serial_link&) { log.add(name); };
    }

    served_log log;
};

TEST_F(worker_on_peer, a_stop_goes_before_waiting_clicks_and_cuts_the_wait_under_way_short)
{
    wake_line();
    link_worker worker(link);
    double took = 0;
    peer.queue(bytes{});
    worker.post(asked(link_worker::rank::click, "slow click"), unanswered_query("slow click", &took));
    std::this_thread::sleep_for(milliseconds(100));
    worker.post(asked(link_worker::rank::click, "click"), noted("click"));
    worker.post(asked(link_worker::rank::pass, "pass"), noted("pass"));
    ASSERT_TRUE(worker.serve_and_wait(asked(link_worker::rank::stop, "stop"), noted("stop"), milliseconds(5000)));
    ASSERT_TRUE(worker.serve_and_wait(asked(link_worker::rank::pass, "last"), noted("last"), milliseconds(5000)));

    EXPECT_EQ(log.served(), (std::vector<std::string>{"slow click", "stop", "click", "pass", "last"}));
    EXPECT_LT(took, start_timeout_s - 0.1);
}

// A close asked while an exchange waits for its reply comes after it.
TEST_F(worker_on_peer, close_waits_for_the_exchange_in_progress)
{
    link_worker worker(link);
    peer.queue(bytes{});
    worker.post(asked(link_worker::rank::click, "exchange"), unanswered_query("exchange"));
    // The window's look at the line answers at once meanwhile.
    EXPECT_FALSE(link.lost());
    ASSERT_TRUE(worker.serve_and_wait(asked(link_worker::rank::click, "close"),
                                      [this](serial_link& l) { log.add(l.close() == 1 ? "closed" : "not open"); },
                                      milliseconds(5000)));
    EXPECT_EQ(log.served(), (std::vector<std::string>{"exchange", "closed"}));
}

// A run as the worker holds it: a telegram per pass, its stop at the end.
class counting_run : public link_intent {
public:
    explicit counting_run(served_log& log) : log_(log) {}
    std::atomic<int> passes{0};
    std::atomic<int> finishes{0};

protected:
    link_worker::policy pass_policy() const override { return asked(link_worker::rank::pass, "run"); }
    outcome pass(serial_link&) override
    {
        ++passes;
        log_.add("pass");
        return outcome::more;
    }
    void finish(serial_link&) override
    {
        ++finishes;
        log_.add("stop");
    }

private:
    served_log& log_;
};

TEST_F(worker_on_peer, a_run_passes_until_asked_to_end_then_stops_once_and_nothing_of_it_follows)
{
    link_worker worker(link);
    auto run = std::make_shared<counting_run>(log);
    std::weak_ptr<counting_run> handle = run;
    worker.hold(run);
    while (run->passes == 0)
        std::this_thread::yield();
    run.reset();
    // A click comes between two passes.
    ASSERT_TRUE(worker.serve_and_wait(asked(link_worker::rank::click, "click"), noted("click"), milliseconds(5000)));
    handle.lock()->ask_to_end();
    ASSERT_TRUE(worker.wait_for_runs(milliseconds(5000)));
    ASSERT_TRUE(worker.serve_and_wait(asked(link_worker::rank::pass, "after"), noted("after"), milliseconds(5000)));

    EXPECT_TRUE(handle.expired());
    const auto served = log.served();
    ASSERT_GE(served.size(), 4u);
    EXPECT_EQ(served.end()[-2], "stop");
    EXPECT_EQ(served.back(), "after");
    EXPECT_EQ(std::count(served.begin(), served.end(), "stop"), 1);
    EXPECT_EQ(std::count(served.begin(), served.end(), "click"), 1);
    EXPECT_EQ(served.front(), "pass");
}

// The program's end: the run's stop and the stops posted go out, then the
// last step; a click still waiting is dropped, and nothing is taken after.
TEST_F(worker_on_peer, the_end_serves_every_stop_drops_the_clicks_and_takes_nothing_after)
{
    link_worker worker(link);
    auto run = std::make_shared<counting_run>(log);
    worker.hold(run);
    worker.post(asked(link_worker::rank::click, "busy"), [](serial_link&) { std::this_thread::sleep_for(milliseconds(200)); });
    worker.post(asked(link_worker::rank::click, "click"), noted("click"));
    worker.post(asked(link_worker::rank::stop, "stop"), noted("posted stop"));
    ASSERT_TRUE(worker.end(noted("last"), milliseconds(5000)));
    EXPECT_FALSE(worker.post(asked(link_worker::rank::stop, "late"), noted("late")));

    const auto served = log.served();
    EXPECT_EQ(std::count(served.begin(), served.end(), "click"), 0);
    EXPECT_EQ(run->finishes, 1);
    ASSERT_GE(served.size(), 3u);
    EXPECT_EQ(served.back(), "last");
    EXPECT_NE(std::find(served.begin(), served.end(), "posted stop"), served.end());
}

} // namespace
