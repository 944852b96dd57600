// SPDX-License-Identifier: GPL-3.0-or-later
// A window's frame is only known once the window manager has framed it, so
// placing below another is done again after showing.
#include "window_place.h"

#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace window_place {

QRect parse(const std::string& text)
{
    const QRegularExpressionMatch m =
        QRegularExpression(R"(^(\d+)x(\d+)\+(\d+)\+(\d+)$)").match(QString::fromStdString(text));
    if (!m.hasMatch())
        return {};
    return {m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt()};
}

void below(QWidget& window, const QRect& other)
{
    const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    const QRect screen = window.screen()->availableGeometry();
    const int top = other.y() + frame.top() + other.height() + frame.bottom();
    window.move(screen.left(), top);
    window.resize(screen.width() - frame.left() - frame.right(),
                  std::max(screen.bottom() + 1 - top - frame.top() - frame.bottom(), window.minimumSizeHint().height()));
}

} // namespace window_place
