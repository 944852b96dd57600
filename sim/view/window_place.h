// SPDX-License-Identifier: GPL-3.0-or-later
// Where the simulated brick's window stands on the screen: at a given
// geometry, or below another window (the remote's, whose place is fixed)
// across the screen and down to its bottom, so the two never overlap.
#pragma once

#include <QRect>
#include <string>

class QWidget;

namespace window_place {

// "WxH+X+Y" as a rectangle at (X, Y) of W by H.
QRect parse(const std::string& text);
// Puts window below another whose frame stands at other.topLeft() with an
// inside of other.size(), judging that window's frame by this one's own
// (both have the same window manager). Call again once the frame is known.
void below(QWidget& window, const QRect& other);

} // namespace window_place
