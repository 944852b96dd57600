// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the live controls share: a control named for tests and
// screen readers, and setting one from the world without it reporting a
// change of its own.
#pragma once

#include <QSignalBlocker>
#include <QString>

template <class W>
W* named(W* w, const char* object_name, const QString& accessible)
{
    w->setObjectName(object_name);
    w->setAccessibleName(accessible);
    return w;
}

// A control being edited keeps what the user has typed.
template <class W, class F>
void show_quietly(W* w, F&& set)
{
    if (w->hasFocus())
        return;
    const QSignalBlocker quiet(w);
    set(w);
}
