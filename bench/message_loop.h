// SPDX-License-Identifier: GPL-3.0-or-later
// The window's benchmarks let the application's message loop run a while, as
// it runs between the operator's actions.
#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs the message loop for ms, sleeping in it as the application does.
inline void run_message_loop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits in the message loop, as the application does, looking every
// millisecond: QTest::qWaitFor sleeps 10 ms at a time between its looks,
// which would add to a figure of a few milliseconds.
inline bool wait_in_the_loop(const std::function<bool()>& done, int timeout_ms)
{
    QEventLoop loop;
    QTimer look;
    const QDeadlineTimer deadline(timeout_ms);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    look.start(1);
    if (!done())
        loop.exec();
    return done();
}
