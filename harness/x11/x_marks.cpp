// SPDX-License-Identifier: GPL-3.0-or-later
// Notes the marks x_input sends, as the program reads them from the X server.
#include "x_marks.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

x_marks::x_marks(unsigned long mark_type) : mark_type_(mark_type)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

x_marks::~x_marks()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool x_marks::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->type != mark_type_)
        return false;
    seen_ = client->data.data32[0];
    // The mark is the test's alone; the window has nothing to do with it.
    return true;
}
