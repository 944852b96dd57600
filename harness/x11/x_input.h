// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's mouse and keys as the X server's own input (XTest): the
// events reach the window through the window system and Qt's event queue, in
// the order and with the timing a person's would, unlike events handed
// straight to a widget. Needs the xcb platform on a display (Xvfb).
#pragma once

#include <Qt>

#include <memory>

class QWidget;
struct _XDisplay;

class x_input {
public:
    // Opens its own connection to $DISPLAY; ok() is false without one.
    x_input();
    ~x_input();
    x_input(const x_input&) = delete;
    x_input& operator=(const x_input&) = delete;

    bool ok() const { return display_ != nullptr; }

    // Moves the pointer to the middle of the widget.
    void move_to(const QWidget* widget);
    void press(Qt::MouseButton button = Qt::LeftButton);
    void release(Qt::MouseButton button = Qt::LeftButton);
    // Moves to the widget, then presses and releases at once.
    void click(const QWidget* widget);
    // Space, Return, Escape, Tab, the arrows and the letters.
    void key_down(Qt::Key key);
    void key_up(Qt::Key key);

private:
    void button(Qt::MouseButton button, bool down);
    void key(Qt::Key key, bool down);

    _XDisplay* display_ = nullptr;
};
