// SPDX-License-Identifier: GPL-3.0-or-later
// Random play's operator acts from a thread of their own; what touches the
// window, the rules or the brick's faults runs on the window's thread, in
// turn with the window's own events (also between a click's steps).
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

// Runs work on the window's thread and returns once it has run. Never call it
// from the window's thread.
template <class Work>
void on_window_thread(Work work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}
