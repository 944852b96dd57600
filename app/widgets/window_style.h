// SPDX-License-Identifier: GPL-3.0-or-later
// Where Qt's controls look or behave otherwise than the window's description:
// the application's style with two changes, and labels that keep their look
// inside a disabled box.
#pragma once

#include <initializer_list>

class QLabel;

// Makes the application's style the window's, once: a check box toggles on a
// click anywhere in its rectangle, which is also its area for accessibility
// tools, and a drop-down list's entries are 13 pixels high.
void use_window_style();

// The labels are drawn as enabled, also inside a disabled box.
void draw_as_enabled(std::initializer_list<QLabel*> labels);
