// SPDX-License-Identifier: GPL-3.0-or-later
// The hand on X: the server's key map and the pointer's button mask, asked
// over Qt's own connection. On another Qt platform (offscreen, Wayland) the
// hand is unknown.
#include "hand_state.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

xcb_connection_t* qt_connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <class Reply>
using reply_ptr = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

hand key_hand(device_key key)
{
    xcb_connection_t* connection = qt_connection();
    // X key codes run from 8 to 255; a key made up by the program has none.
    if (!connection || key.scan_code < 8 || key.scan_code > 255)
        return hand::unknown;
    const reply_ptr<xcb_query_keymap_reply_t> map(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr), &std::free);
    if (!map)
        return hand::unknown;
    const bool down = map->keys[key.scan_code / 8] & (1u << (key.scan_code % 8));
    return down ? hand::on : hand::off;
}

hand button_hand(Qt::MouseButton button)
{
    xcb_connection_t* connection = qt_connection();
    if (!connection)
        return hand::unknown;
    // The core protocol keeps the state of the first three buttons only.
    std::uint16_t mask = 0;
    switch (button) {
    case Qt::LeftButton: mask = XCB_BUTTON_MASK_1; break;
    case Qt::MiddleButton: mask = XCB_BUTTON_MASK_2; break;
    case Qt::RightButton: mask = XCB_BUTTON_MASK_3; break;
    default: return hand::unknown;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const reply_ptr<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr), &std::free);
    if (!pointer)
        return hand::unknown;
    return (pointer->mask & mask) ? hand::on : hand::off;
}
