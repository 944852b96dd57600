// SPDX-License-Identifier: GPL-3.0-or-later
// A server grab on a connection of the test's own, apart from Qt's.
#include "display_frozen.h"

#include <X11/Xlib.h>

display_frozen::display_frozen() : display_(XOpenDisplay(nullptr))
{
    if (!display_)
        return;
    XGrabServer(static_cast<Display*>(display_));
    XSync(static_cast<Display*>(display_), False);
}

display_frozen::~display_frozen()
{
    if (!display_)
        return;
    XUngrabServer(static_cast<Display*>(display_));
    XCloseDisplay(static_cast<Display*>(display_));
}
