// Hands work from a drive run's thread to the UI thread: closures queued under a
// lock, applied there in order by the event loop, never inside a running handler.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

class QObject;

class window_queue {
public:
    using task = std::function<void()>;

    // receiver: an object of the UI thread with an invokable apply_run_changes()
    // that calls apply_pending(); it must outlive the queue's close().
    explicit window_queue(QObject* receiver) : receiver_(receiver) {}

    // Any thread; never waits for the UI thread. Dropped once the queue is closed.
    void post(task work);
    // As post, but a task for the same target still waiting is dropped first: a
    // control shows only its newest text, and a run on a line that fails at
    // once must not outpace the UI thread.
    void post_replacing(const void* target, task work);
    // UI thread: applies every task queued so far, in order.
    void apply_pending();
    // UI thread: the receiver of the tasks goes away; pending and later tasks are dropped.
    void close();

private:
    QObject* const receiver_;
    std::mutex mutex_;
    struct entry {
        const void* target; // none: never replaced
        task work;
    };
    std::vector<entry> pending_;
    // A call to apply_pending is on its way; replacing a task needs no second one.
    bool scheduled_ = false;
    bool closed_ = false;
};
