// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's mouse and keys through the X server's test extension.
#include "x_input.h"

#include <QPoint>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

unsigned x_button(Qt::MouseButton button)
{
    switch (button) {
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 1;
    }
}

KeySym key_symbol(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    default:
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return XK_a + (key - Qt::Key_A);
        return NoSymbol;
    }
}

} // namespace

x_input::x_input() : display_(XOpenDisplay(nullptr))
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (display_ && !XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

x_input::~x_input()
{
    if (display_)
        XCloseDisplay(display_);
}

void x_input::move_to(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    XFlush(display_);
}

void x_input::press(Qt::MouseButton which)
{
    button(which, true);
}

void x_input::release(Qt::MouseButton which)
{
    button(which, false);
}

void x_input::click(const QWidget* widget)
{
    move_to(widget);
    press();
    release();
}

void x_input::key_down(Qt::Key which)
{
    key(which, true);
}

void x_input::key_up(Qt::Key which)
{
    key(which, false);
}

void x_input::button(Qt::MouseButton which, bool down)
{
    XTestFakeButtonEvent(display_, x_button(which), down ? True : False, CurrentTime);
    XFlush(display_);
}

void x_input::key(Qt::Key which, bool down)
{
    const KeyCode code = XKeysymToKeycode(display_, key_symbol(which));
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
}
