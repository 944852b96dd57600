// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's mouse and keys as the X server's own input (XTest): the
// events reach the window through the window system and Qt's event queue, in
// the order and with the timing a person's would, unlike events handed
// straight to a widget. Needs the xcb platform on a display (Xvfb).
//
// One connection of its own, used from one thread: a test may make its input
// from a thread other than the window's. What it still holds down when it is
// destroyed it lets go of, so the next window starts with nothing held.
#pragma once

#include <Qt>
#include <QPoint>

#include <set>
#include <string>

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

    // Moves the pointer to the middle of the widget (read on the widget's thread).
    void move_to(const QWidget* widget);
    // Moves the pointer to a point of the screen.
    void move_to(QPoint global);
    // A button already down is not pressed again, nor one that is up released.
    void press(Qt::MouseButton button = Qt::LeftButton);
    void release(Qt::MouseButton button = Qt::LeftButton);
    // Moves to the widget, then presses and releases at once.
    void click(const QWidget* widget);
    // Space, Return, Escape, Tab, Home, End, Backspace, Control, Shift, the arrows
    // and the letters. A key already down is not pressed again.
    void key_down(Qt::Key key);
    void key_up(Qt::Key key);
    // Types the text key by key, with Shift where the keyboard needs it.
    void type(const std::string& text);
    // How soon and how often the server repeats a key held down.
    void set_key_repeat(int delay_ms, int interval_ms);

    // A window of this connection's own takes the keyboard, as another
    // program's window does when the operator turns to it.
    void focus_elsewhere();
    // Gives the window the keyboard, as the window manager does when the
    // operator turns back to it.
    void give_focus(unsigned long window);
    // Asks the window to close, as the title bar's close button does through
    // the window manager.
    void ask_to_close(unsigned long window);
    // Sends the window a message of type mark_type() carrying serial, behind
    // every event made so far: once the window's program has it, it has read
    // them all.
    void mark(unsigned long window, unsigned long serial);
    unsigned long mark_type() const { return mark_type_; }

private:
    void button(Qt::MouseButton button, bool down);
    void key(unsigned long symbol, bool down);
    void client_message(unsigned long window, unsigned long type, long first, long second);

    _XDisplay* display_ = nullptr;
    unsigned long elsewhere_ = 0;
    unsigned long mark_type_ = 0;
    std::set<unsigned> buttons_down_;
    std::set<unsigned long> keys_down_;
};
