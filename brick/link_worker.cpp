// SPDX-License-Identifier: GPL-3.0-or-later
// The link's owner: one thread serving requests and the runs it holds, in
// rank order, each under its own policy.
#include "link_worker.h"

#include "port_clock.h"
#include "serial_link.h"

#include <algorithm>

namespace {

// An idle pass is asked again this soon at the latest, in case a wake is missed.
constexpr std::chrono::milliseconds idle_pass_bound{5};

} // namespace

void link_intent::ask_to_end()
{
    end_asked_ = true;
    if (worker_)
        worker_->intent_ends();
}

// The thread starts serving once its id is known: serving_here() is right from its first request.
link_worker::link_worker(serial_link& link) : link_(link)
{
    std::lock_guard guard(mutex_);
    thread_ = std::thread([this] { serve(); });
    thread_id_ = thread_.get_id();
}

link_worker::~link_worker()
{
    if (!end_and_close(stop_grace)) {
        // Stuck on the line past the grace: it ends by itself, or with the process.
        thread_.detach();
        return;
    }
    if (thread_.joinable())
        thread_.join();
}

std::shared_ptr<exchange_policy> link_worker::policy_for(const policy& asked) const
{
    auto followed = std::make_shared<exchange_policy>();
    followed->give_up_after_silence = asked.give_up_after_silence;
    if (asked.budget)
        followed->deadline = serial_port::now() + *asked.budget;
    followed->connection = asked.connection;
    // A stop never gives way: nothing may delay it.
    if (asked.priority != rank::stop)
        followed->give_way = &give_way_;
    return followed;
}

bool link_worker::post(const policy& asked, job work)
{
    return post(asked.priority, policy_for(asked), std::move(work));
}

bool link_worker::post(rank priority, std::shared_ptr<exchange_policy> kept, job work)
{
    {
        std::lock_guard guard(mutex_);
        if (ended_ || (ending_ && priority != rank::stop))
            return false;
        queue_of(priority).push_back({priority, std::move(kept), std::move(work)});
        update_give_way();
    }
    changed_.notify_all();
    return true;
}

bool link_worker::serve_and_wait(const policy& asked, job work, std::chrono::milliseconds bound)
{
    if (serving_here()) {
        run_request({asked.priority, policy_for(asked), std::move(work)});
        return true;
    }
    struct done_flag {
        std::mutex mutex;
        std::condition_variable set;
        bool done = false;
    };
    auto done = std::make_shared<done_flag>();
    const bool queued = post(asked, [done, work = std::move(work)](serial_link& link) {
        work(link);
        std::lock_guard guard(done->mutex);
        done->done = true;
        done->set.notify_all();
    });
    if (!queued)
        return false;
    std::unique_lock guard(done->mutex);
    return done->set.wait_for(guard, bound, [&] { return done->done; });
}

void link_worker::hold(std::shared_ptr<link_intent> intent)
{
    {
        std::lock_guard guard(mutex_);
        intent->worker_ = this;
        if (ended_ || ending_)
            return;
        held_.push_back(std::move(intent));
        update_give_way();
    }
    changed_.notify_all();
}

void link_worker::wake()
{
    {
        std::lock_guard guard(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

void link_worker::intent_ends()
{
    {
        std::lock_guard guard(mutex_);
        update_give_way();
    }
    changed_.notify_all();
}

bool link_worker::wait_for_runs(std::chrono::milliseconds bound)
{
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, bound, [this] { return held_.empty(); });
}

bool link_worker::end(job last, std::chrono::milliseconds bound)
{
    std::unique_lock guard(mutex_);
    if (!ending_) {
        ending_ = true;
        last_ = std::move(last);
        for (const auto& intent : held_)
            intent->end_asked_ = true;
        update_give_way();
        changed_.notify_all();
    }
    if (!changed_.wait_for(guard, bound, [this] { return ended_; }))
        return false;
    // The thread is over, or about to be: it is joined here, once, so an end
    // through exit() (which never reaches the destructor) leaves no thread behind.
    if (!joining_ && !serving_here()) {
        joining_ = true;
        guard.unlock();
        thread_.join();
    }
    return true;
}

bool link_worker::end_and_close(std::chrono::milliseconds bound)
{
    return end([](serial_link& link) { link.close(); }, bound);
}

link_worker::give_way_scope::give_way_scope(link_worker& worker) : worker_(worker)
{
    std::lock_guard guard(worker_.mutex_);
    ++worker_.giving_way_;
    worker_.update_give_way();
}

link_worker::give_way_scope::~give_way_scope()
{
    std::lock_guard guard(worker_.mutex_);
    --worker_.giving_way_;
    worker_.update_give_way();
}

std::deque<link_worker::request>& link_worker::queue_of(rank priority)
{
    return priority == rank::stop ? stops_ : priority == rank::click ? clicks_ : passes_;
}

bool link_worker::finish_waits() const
{
    return std::any_of(held_.begin(), held_.end(), [](const auto& intent) { return intent->end_asked_.load(); });
}

void link_worker::update_give_way()
{
    give_way_ = !stops_.empty() || giving_way_ > 0 || finish_waits();
}

bool link_worker::take_next(request& next, std::shared_ptr<link_intent>& intent, bool& finishing)
{
    if (!stops_.empty()) {
        next = std::move(stops_.front());
        stops_.pop_front();
        return true;
    }
    for (const auto& held : held_)
        if (held->end_asked_) {
            intent = held;
            finishing = true;
            return true;
        }
    if (ending_) {
        clicks_.clear();
        passes_.clear();
        return false;
    }
    for (auto* queue : {&clicks_, &passes_})
        if (!queue->empty()) {
            next = std::move(queue->front());
            queue->pop_front();
            return true;
        }
    // Runs drive in order: a later run's passes wait until every run held
    // before it has finished, so an earlier run's stop never stops it.
    if (!held_.empty() && !held_.front()->idle_) {
        intent = held_.front();
        return true;
    }
    return false;
}

// One thing at a time, in rank order; the end once nothing of a stop's rank is left.
void link_worker::serve()
{
    std::unique_lock guard(mutex_);
    for (;;) {
        if (serve_next(guard))
            continue;
        if (ending_) {
            serve_last(guard);
            return;
        }
        wait_idle(guard);
    }
}

bool link_worker::serve_next(std::unique_lock<std::mutex>& guard)
{
    request next;
    std::shared_ptr<link_intent> intent;
    bool finishing = false;
    if (!take_next(next, intent, finishing))
        return false;
    guard.unlock();
    if (!intent)
        run_request(next);
    else if (finishing)
        run_finish(*intent);
    else
        run_pass(*intent);
    guard.lock();
    if (finishing)
        forget(*intent);
    update_give_way();
    changed_.notify_all();
    return true;
}

void link_worker::serve_last(std::unique_lock<std::mutex>& guard)
{
    const job last = std::move(last_);
    guard.unlock();
    link_.follow(nullptr);
    if (last)
        last(link_);
    guard.lock();
    ended_ = true;
    changed_.notify_all();
}

// Nothing to do but idle passes, if any: they are asked again soon, and the
// line is watched meanwhile, every idle_look at most.
void link_worker::wait_idle(std::unique_lock<std::mutex>& guard)
{
    const auto pause = held_.empty() ? idle_look : idle_pass_bound;
    // A run just held, or one asked to end, is served at once.
    changed_.wait_for(guard, pause, [this] {
        return woken_ || !stops_.empty() || !clicks_.empty() || !passes_.empty() || ending_
               || finish_waits() || (!held_.empty() && !held_.front()->idle_);
    });
    woken_ = false;
    if (!held_.empty())
        held_.front()->idle_ = false;
    const auto now = serial_port::now();
    if (now - last_watch_ < idle_look)
        return;
    last_watch_ = now;
    guard.unlock();
    link_.follow(nullptr);
    link_.watch();
    guard.lock();
}

void link_worker::run_request(const request& r)
{
    const serial_link::following served(link_, *r.followed);
    r.work(link_);
}

void link_worker::run_pass(link_intent& intent)
{
    const auto followed = policy_for(intent.pass_policy());
    link_intent::outcome done;
    {
        const serial_link::following served(link_, *followed);
        done = intent.pass(link_);
    }
    std::lock_guard guard(mutex_);
    if (done == link_intent::outcome::over)
        intent.end_asked_ = true;
    intent.idle_ = done == link_intent::outcome::idle;
}

void link_worker::run_finish(link_intent& intent)
{
    link_worker::policy asked = intent.pass_policy();
    asked.priority = rank::stop;
    const auto followed = policy_for(asked);
    const serial_link::following served(link_, *followed);
    intent.finish(link_);
}

void link_worker::forget(const link_intent& intent)
{
    std::erase_if(held_, [&](const auto& held) { return held.get() == &intent; });
}
