// SPDX-License-Identifier: GPL-3.0-or-later
// The one thread that owns the serial link. Every exchange of the program is
// a request served here, one at a time, carrying its policy in plain sight:
// its rank, who asked, its budget, whether one silence ends it, the
// connection it belongs to. Stops come first and cut short the wait of the
// request under way; then the window's clicks; then the passes of the runs
// the worker holds, the oldest one's until it has finished.
#pragma once

#include "exchange_policy.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class serial_link;
class link_intent;

class link_worker {
public:
    // The order of service: every stop before any click, every click before any pass.
    enum class rank { stop, click, pass };
    // What a request asks of the link.
    struct policy {
        rank priority = rank::click;
        // Who asked, for the reader of a trace or a test.
        const char* asked_by = "";
        // How long its replies may take in all, a waking line's wait not
        // counted; none: as long as the line allows.
        std::optional<std::chrono::milliseconds> budget;
        // One missing or cut reply ends the rest of its waits.
        bool give_up_after_silence = true;
        // The connection it belongs to; on a later one it sends nothing.
        std::uint64_t connection = exchange_policy::any_connection;
    };
    using job = std::function<void(serial_link&)>;

    // How long an idle worker waits before it looks at the line again
    // (serial_link::watch: a hang-up found while nothing is sent).
    static constexpr std::chrono::milliseconds idle_look{20};

    explicit link_worker(serial_link& link);
    // Ends as end() does, with stop_grace, the port closed last.
    ~link_worker();
    link_worker(const link_worker&) = delete;
    link_worker& operator=(const link_worker&) = delete;

    // Any thread; never waits. Served in rank order, in the order posted
    // within a rank. Dropped once the worker ends, but for stops, which are
    // served by the end. False when it was dropped so.
    bool post(const policy& asked, job work);
    // The same under a policy the caller keeps over several requests: a
    // click's budget and its silence hold for all its steps.
    bool post(rank priority, std::shared_ptr<exchange_policy> kept, job work);
    // The policy a request asks for, as the link follows it.
    std::shared_ptr<exchange_policy> policy_for(const policy& asked) const;
    // Any thread: posts work and waits for it up to bound; false when it was
    // not served in time (it is still served later).
    bool serve_and_wait(const policy& asked, job work, std::chrono::milliseconds bound);
    // A run the worker holds: pass after pass until it is over or its end is
    // asked, then its finish, with a stop's rank. Any thread.
    void hold(std::shared_ptr<link_intent> intent);
    // Wakes the idle passes of the runs held: they look again at what to do.
    void wake();
    // Waits up to bound until the worker holds no run; false if some still works.
    bool wait_for_runs(std::chrono::milliseconds bound);
    // The program's end: every run held is asked to end; its finish and
    // every stop posted are served, clicks and passes dropped; then last
    // (the stops drained, the port closed) and the worker ends. Waits up to
    // bound; false when the worker is stuck on the line.
    bool end(job last, std::chrono::milliseconds bound);
    // The program's end: end() with the stops drained and the port closed last.
    bool end_and_close(std::chrono::milliseconds bound);
    // While one lives, every wait for a reply gives way as to a stop: the
    // window closing during a click hurries the click to its end.
    class give_way_scope {
    public:
        explicit give_way_scope(link_worker& worker);
        ~give_way_scope();
        give_way_scope(const give_way_scope&) = delete;
        give_way_scope& operator=(const give_way_scope&) = delete;

    private:
        link_worker& worker_;
    };
    // True on the worker's own thread.
    bool serving_here() const { return std::this_thread::get_id() == thread_id_; }

    // What the end gives the runs to write their stops.
    static constexpr std::chrono::milliseconds stop_grace{1000};

private:
    struct request {
        rank priority = rank::click;
        std::shared_ptr<exchange_policy> followed;
        job work;
    };
    void serve();
    // Each under mutex_, held by guard and let go while the link is used.
    bool serve_next(std::unique_lock<std::mutex>& guard);
    void serve_last(std::unique_lock<std::mutex>& guard);
    void wait_idle(std::unique_lock<std::mutex>& guard);
    // Under mutex_: the next thing to do, if any.
    bool take_next(request& next, std::shared_ptr<link_intent>& intent, bool& finishing);
    void run_request(const request& r);
    void run_pass(link_intent& intent);
    void run_finish(link_intent& intent);
    // Under mutex_: takes the intent off the runs held once its finish is served.
    void forget(const link_intent& intent);
    std::deque<request>& queue_of(rank priority);
    // Under mutex_: a run held was asked to end, and its finish is still to come.
    bool finish_waits() const;
    // Under mutex_: the waits of a request give way while a stop waits.
    void update_give_way();
    friend class link_intent;
    // A run held was asked to end: the waits give way to its stop.
    void intent_ends();

    serial_link& link_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // The requests waiting, one queue per rank.
    std::deque<request> stops_;
    std::deque<request> clicks_;
    std::deque<request> passes_;
    std::vector<std::shared_ptr<link_intent>> held_;
    bool woken_ = false;
    int giving_way_ = 0;
    std::chrono::steady_clock::time_point last_watch_{};
    bool ending_ = false;
    bool ended_ = false;
    bool joining_ = false;
    job last_;
    std::atomic<bool> give_way_{false};
    std::thread::id thread_id_;
    std::thread thread_;
};

// A run as the worker holds it: a pass it repeats until its end is asked or
// it reaches its own, and the finish that ends it (the stop, once it drove).
class link_intent {
public:
    // What a pass did: more to do, nothing to do until woken (it is asked
    // again within a few milliseconds all the same), or over.
    enum class outcome { more, idle, over };

    virtual ~link_intent() = default;
    // Any thread; never waits. The worker's next step for it is its finish,
    // with a stop's rank, and a wait under way gives way to that.
    void ask_to_end();
    bool end_asked() const { return end_asked_; }

protected:
    // The policy each pass is served under.
    virtual link_worker::policy pass_policy() const = 0;
    virtual outcome pass(serial_link& link) = 0;
    // Served once, after the last pass or instead of the first.
    virtual void finish(serial_link& link) = 0;

private:
    friend class link_worker;
    std::atomic<bool> end_asked_{false};
    bool idle_ = false;
    link_worker* worker_ = nullptr;
};
