// SPDX-License-Identifier: GPL-3.0-or-later
// The application of random play, with its look at every event.
#include "play_application.h"

#include "x_input.h"

#include <QStyle>
#include <QTest>
#include <QThread>
#include <QWidget>

play_application::play_application(int& argc, char** argv) : QApplication(argc, argv)
{
}

void play_application::warm_up()
{
    if (warm_)
        return;
    warm_ = true;
    // The window system starts some of its parts (threads, connections, the
    // keyboard's tables) with the first window shown and the first key read:
    // before any sequence counts what it leaves over.
    QWidget first;
    first.show();
    first.activateWindow();
    if (!QTest::qWaitForWindowActive(&first))
        qWarning("play_application: the first window did not become active");
    x_input x;
    if (x.ok()) {
        x.key_down(Qt::Key_Shift);
        x.key_up(Qt::Key_Shift);
        x.focus_elsewhere();
    }
    // Qt's icon theme keeps its cache open once a message box has looked it up.
    for (const auto icon : {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation})
        style()->standardIcon(icon).pixmap(32);
    QTest::qWait(200);
}

bool play_application::notify(QObject* receiver, QEvent* event)
{
    // The window's events only: other threads deliver events of their own objects.
    if (QThread::currentThread() == thread() && watcher_)
        watcher_(receiver, event);
    return QApplication::notify(receiver, event);
}
