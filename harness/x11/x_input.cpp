// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's mouse and keys through the X server's test extension.
#include "x_input.h"

#include <QWidget>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// X numbers the buttons 1 left, 2 middle, 3 right. Any button other than middle and right plays as
// the left one.
unsigned x_button(Qt::MouseButton button)
{
    switch (button) {
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 1;
    }
}

// Letters map by their distance from A to the lower-case symbols: Qt::Key_C is 2 past Key_A, so it
// gives XK_c, which needs no Shift. A key outside the list gives NoSymbol.
KeySym key_symbol(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Control: return XK_Control_L;
    case Qt::Key_Shift: return XK_Shift_L;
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

// Notes a button or key going down or up; false when it already is (a hand
// cannot press what it holds, nor let go of what it does not).
template <class Id>
bool goes(std::set<Id>& held, Id id, bool down)
{
    // Down while held, or up while not held, changes nothing; the false tells the caller to send
    // no event.
    if (down == (held.count(id) != 0))
        return false;
    if (down)
        held.insert(id);
    else
        held.erase(id);
    return true;
}

// A window the program's own input may name after it is gone (a test's
// window closed meanwhile): X's answer to that is no reason to end.
int ignore_errors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

// A server without the test extension counts as no display at all: the connection is closed and
// display_ nulled, so ok() covers both cases.
x_input::x_input() : display_(XOpenDisplay(nullptr))
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (display_ && !XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    if (!display_)
        return;
    // The handler holds for the whole process, not just this connection. Xlib's default one would
    // end the program on the first error.
    XSetErrorHandler(ignore_errors);
    mark_type_ = XInternAtom(display_, "VERIMO_INPUT_MARK", False);
}

x_input::~x_input()
{
    if (!display_)
        return;
    // Walks a copy, since key() erases from keys_down_ and would invalidate the iterator of a loop
    // over the set itself.
    for (const unsigned long symbol : std::set(keys_down_))
        key(symbol, false);
    // Undoes x_button(): 2 and 3 become middle and right again, 1 becomes left.
    for (const unsigned b : std::set(buttons_down_))
        button(b == 2 ? Qt::MiddleButton : b == 3 ? Qt::RightButton : Qt::LeftButton, false);
    if (elsewhere_)
        XDestroyWindow(display_, elsewhere_);
    XSync(display_, False);
    XCloseDisplay(display_);
}

void x_input::move_to(const QWidget* widget)
{
    move_to(widget->mapToGlobal(widget->rect().center()));
}

void x_input::move_to(QPoint global)
{
    // Screen -1 is the one the pointer is on. The last argument is a delay in milliseconds, and
    // CurrentTime is 0, so the move happens at once.
    XTestFakeMotionEvent(display_, -1, global.x(), global.y(), CurrentTime);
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
    // With the left button already held, press() sends nothing and release() ends that earlier
    // hold.
    move_to(widget);
    press();
    release();
}

void x_input::key_down(Qt::Key which)
{
    key(key_symbol(which), true);
}

void x_input::key_up(Qt::Key which)
{
    key(key_symbol(which), false);
}

void x_input::type(const std::string& text)
{
    for (const char c : text) {
        // Printable Latin-1 characters are their own key symbols.
        const KeySym symbol = static_cast<unsigned char>(c);
        // A character that no key of the current layout carries has code 0 and is skipped; the
        // rest of the text is still typed.
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        if (code == 0)
            continue;
        // Compares with what the key gives unshifted. On a US layout 'A' shares its key with 'a',
        // so the two differ and Shift goes around the key; for 'a' they match.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != symbol;
        if (shifted)
            key(XK_Shift_L, true);
        key(symbol, true);
        key(symbol, false);
        if (shifted)
            key(XK_Shift_L, false);
    }
}

void x_input::set_key_repeat(int delay_ms, int interval_ms)
{
    XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, static_cast<unsigned>(delay_ms), static_cast<unsigned>(interval_ms));
    XSync(display_, False);
}

void x_input::focus_elsewhere()
{
    // Made on the first call and reused until the destructor destroys it.
    if (!elsewhere_) {
        const int screen = DefaultScreen(display_);
        elsewhere_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 40, 40, 0, 0, 0);
        // X refuses the focus to a window that is not viewable, so mapping has to come before
        // XSetInputFocus.
        XMapWindow(display_, elsewhere_);
        XSync(display_, False);
    }
    XSetInputFocus(display_, elsewhere_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void x_input::give_focus(unsigned long window)
{
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void x_input::ask_to_close(unsigned long window)
{
    client_message(window, XInternAtom(display_, "WM_PROTOCOLS", False),
                   static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False)), CurrentTime);
}

void x_input::mark(unsigned long window, unsigned long serial)
{
    // The server makes the test extension's events before it answers this
    // round trip, so the mark follows them on the window's connection.
    XSync(display_, False);
    client_message(window, mark_type_, static_cast<long>(serial), 0);
}

// Format 32 sends each long as one 32-bit item, so first arrives as data32[0], where x_marks reads
// the serial. With an empty event mask the message goes to the client that created the window,
// whatever events it selected.
void x_input::client_message(unsigned long window, unsigned long type, long first, long second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void x_input::button(Qt::MouseButton which, bool down)
{
    const unsigned b = x_button(which);
    if (!goes(buttons_down_, b, down))
        return;
    XTestFakeButtonEvent(display_, b, down ? True : False, CurrentTime);
    XFlush(display_);
}

void x_input::key(unsigned long symbol, bool down)
{
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    // The code is tested first, so a key the layout lacks never enters keys_down_ as held.
    if (code == 0 || !goes(keys_down_, symbol, down))
        return;
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    // Xlib buffers requests; without the flush the event could wait here until some later call.
    XFlush(display_);
}
