// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the operator's hand is still on a key or a mouse button, read from
// the device itself rather than from the events that reach the window: a
// popup, a grab or a busy machine can eat a release, the device's state
// cannot lie. One file per platform: X through Qt's own connection, Windows,
// and elsewhere (offscreen, other platforms) "unknown", so events alone rule.
#pragma once

#include <QKeyEvent>
#include <Qt>

#include <chrono>
#include <cstdint>

enum class hand { off, on, unknown };

// A key as the device names it, taken from its press.
struct device_key {
    std::uint32_t scan_code = 0;
    std::uint32_t virtual_key = 0;
};
inline device_key device_key_of(const QKeyEvent& press)
{
    return {press.nativeScanCode(), press.nativeVirtualKey()};
}

hand key_hand(device_key key);
hand button_hand(Qt::MouseButton button);

// How often a hold looks whether the hand is still on it: no stop waits
// longer than this for a release that never came.
inline constexpr std::chrono::milliseconds hand_sample_period{25};
