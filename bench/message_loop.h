// SPDX-License-Identifier: GPL-3.0-or-later
// The window's benchmarks let the application's message loop run a while, as
// it runs between the operator's actions.
#pragma once

#include <QEventLoop>
#include <QTimer>

// Runs the message loop for ms, sleeping in it as the application does.
inline void run_message_loop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
