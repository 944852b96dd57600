// SPDX-License-Identifier: GPL-3.0-or-later
// For the start-up benchmark: notes when a window has shown its first frame,
// writes that moment (monotonic clock, nanoseconds) to stdout and ends the
// application's message loop.
#pragma once

class QWidget;

// Call before the window is shown.
void report_first_frame(QWidget& window);
