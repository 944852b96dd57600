// SPDX-License-Identifier: GPL-3.0-or-later
// The hand on Windows: the keyboard's and the mouse's physical state.
#include "hand_state.h"

#include <QGuiApplication>

#include <windows.h>

namespace {

// Another Qt platform (offscreen) gets no input from these devices.
bool on_the_desktop()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
}

hand of_key_state(int virtual_key)
{
    return (GetAsyncKeyState(virtual_key) & 0x8000) ? hand::on : hand::off;
}

} // namespace

hand key_hand(device_key key)
{
    if (!on_the_desktop() || key.virtual_key == 0 || key.virtual_key > 0xFE)
        return hand::unknown;
    return of_key_state(static_cast<int>(key.virtual_key));
}

// The state is the physical button's: with the buttons swapped, the left
// (primary) button is the right one.
hand button_hand(Qt::MouseButton button)
{
    if (!on_the_desktop())
        return hand::unknown;
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    switch (button) {
    case Qt::LeftButton: return of_key_state(swapped ? VK_RBUTTON : VK_LBUTTON);
    case Qt::RightButton: return of_key_state(swapped ? VK_LBUTTON : VK_RBUTTON);
    case Qt::MiddleButton: return of_key_state(VK_MBUTTON);
    case Qt::BackButton: return of_key_state(VK_XBUTTON1);
    case Qt::ForwardButton: return of_key_state(VK_XBUTTON2);
    default: return hand::unknown;
    }
}
