// SPDX-License-Identifier: GPL-3.0-or-later
// Finds a program's window among the root's children and reads where it is.
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace {

// Closes the connection on every way out of the functions below, early returns included.
struct display_closer {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using display_handle = std::unique_ptr<Display, display_closer>;

// Gives -1 when the property is missing or is not a single 32-bit number, so such a window matches
// no real process.
long long pid_of(Display* display, Window window, Atom pid_atom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long long pid = -1;
    // Xlib hands format 32 items over as unsigned long, even where that is 64 bits wide, hence the
    // cast below. The length of 1 asks for one such item.
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success
        && data && format == 32 && count == 1)
        pid = static_cast<long long>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

} // namespace

namespace x_windows {

// Looks only at the root's direct children and stops at the first match. XQueryTree lists them
// from the bottom of the stack up, so of several matching windows the lowest one is returned.
unsigned long shown_by(long long pid)
{
    const display_handle display(XOpenDisplay(nullptr));
    if (!display)
        return 0;
    const Atom pid_atom = XInternAtom(display.get(), "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display.get(), children[i], &attributes) && attributes.map_state == IsViewable
                && pid_of(display.get(), children[i], pid_atom) == pid)
                found = children[i];
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Translates the window's own point (0, 0) into root coordinates, which leaves its border out.
// Without a display the result is (0, 0).
QPoint origin_of(unsigned long window)
{
    const display_handle display(XOpenDisplay(nullptr));
    int x = 0, y = 0;
    Window child = 0;
    if (display)
        XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x, &y, &child);
    return {x, y};
}

void cut_off(unsigned long window)
{
    const display_handle display(XOpenDisplay(nullptr));
    if (!display)
        return;
    XKillClient(display.get(), window);
    // Waits until the server has handled the kill, so the program's connection is already cut when
    // this returns.
    XSync(display.get(), False);
}

} // namespace x_windows
