// SPDX-License-Identifier: GPL-3.0-or-later
// Another program's windows as the X server shows them: for a test that
// starts the program itself and drives it through the window system. Each
// call opens a connection of its own, so any thread may ask.
#pragma once

#include <QPoint>

namespace x_windows {

// The mapped top-level window of the process pid (by the _NET_WM_PID the
// toolkit sets on it); 0 while it shows none.
unsigned long shown_by(long long pid);

// Where the inside of the window begins on the screen.
QPoint origin_of(unsigned long window);

// The X server closes the connection of the program that made the window,
// as xkill does: to that program its display is gone.
void cut_off(unsigned long window);

} // namespace x_windows
