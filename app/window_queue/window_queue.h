// SPDX-License-Identifier: GPL-3.0-or-later
// Hands work from the link worker's runs to the UI thread: closures queued under a
// lock, applied there in order by the event loop, never inside a running handler.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class window_queue_drainer;

// Not a QObject: a run may hold the last reference and release it on the link worker.
class window_queue {
public:
    using task = std::function<void()>;

    // A queue drained on the UI thread by a small child of window.
    static std::shared_ptr<window_queue> create(QObject* window);

    // Any thread; never waits for the UI thread. Dropped once the queue is closed.
    void post(task work);
    // As post, but a task for the same control still waiting is dropped first: a
    // control shows only its newest text, and a run on a line that fails at
    // once must not outpace the UI thread.
    void post_replacing(const QObject* control, task work);
    // UI thread: applies every task queued so far, in order, unless held.
    void apply_pending();
    // UI thread: while held, tasks wait; on release they are applied soon.
    // A click's exchanges hold the queue, so no change of a run comes between
    // a handler's steps.
    void hold(bool on);
    // UI thread: the window goes away; pending and later tasks are dropped.
    void close();

private:
    window_queue() = default;
    // Under mutex_: a call to drain unless one is on its way.
    void schedule_drain();

    window_queue_drainer* drainer_ = nullptr;
    std::mutex mutex_;
    struct entry {
        const QObject* control; // none: never replaced
        task work;
    };
    std::vector<entry> pending_;
    // A call to drain is on its way; replacing a task needs no second one.
    bool scheduled_ = false;
    bool closed_ = false;
    bool held_ = false;
};

// The queue's receiver on the UI thread, owned by the window.
class window_queue_drainer : public QObject {
    Q_OBJECT

public:
    window_queue_drainer(std::shared_ptr<window_queue> queue, QObject* window);

    Q_INVOKABLE void drain();

private:
    const std::shared_ptr<window_queue> queue_;
};
