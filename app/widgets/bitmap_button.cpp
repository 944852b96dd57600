// SPDX-License-Identifier: GPL-3.0-or-later
// A push button showing a glyph, which reports the press and release of any
// mouse button, and of a key held in its place. A release is reported exactly
// once per press, also when the press is lost without one, so that nothing
// started by a press outlives it.
#include "bitmap_button.h"

#include <QInputDevice>
#include <QMouseEvent>

bitmap_button::bitmap_button(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    hand_watch_.setInterval(hand_sample_period);
    connect(&hand_watch_, &QTimer::timeout, this, &bitmap_button::look_at_hand);
}

void bitmap_button::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    // The base class clicks with the left button only; the others just look pressed.
    if (button == Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
    } else {
        setDown(true);
        event->accept();
    }
    if (held_.testFlag(button))
        return;
    held_ |= button;
    // A press a touch screen or a pen made up is not the mouse's to ask about.
    if (event->source() == Qt::MouseEventNotSynthesized && event->device()
        && event->device()->type() == QInputDevice::DeviceType::Mouse)
        mouse_held_ |= button;
    else
        mouse_held_ &= ~Qt::MouseButtons(button);
    watch_hand();
    emit mouse_down(button);
}

void bitmap_button::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton) {
        QPushButton::mouseReleaseEvent(event);
    } else {
        if (!event->buttons().testFlag(Qt::LeftButton))
            setDown(false);
        event->accept();
    }
    if (!held_.testFlag(button))
        return;
    held_ &= ~Qt::MouseButtons(button);
    watch_hand();
    emit mouse_up(button);
}

void bitmap_button::key_down(device_key key)
{
    if (held_by_key_)
        return;
    held_by_key_ = true;
    key_ = key;
    setDown(true);
    watch_hand();
    emit mouse_down(Qt::NoButton);
}

void bitmap_button::key_up()
{
    if (!held_by_key_)
        return;
    held_by_key_ = false;
    if (!held_)
        setDown(false);
    watch_hand();
    emit mouse_up(Qt::NoButton);
}

void bitmap_button::let_go()
{
    key_up();
    if (!held_)
        return;
    setDown(false);
    // Clear each button before reporting it: a receiver may disable or hide
    // this button, which comes back here.
    for (Qt::MouseButton button = Qt::LeftButton; held_ && button <= Qt::MaxMouseButton;
         button = Qt::MouseButton(button << 1)) {
        if (!held_.testFlag(button))
            continue;
        held_ &= ~Qt::MouseButtons(button);
        emit mouse_up(button);
    }
    watch_hand();
}

void bitmap_button::look_at_hand()
{
    if (held_by_key_ && key_hand(key_) == hand::off)
        key_up();
    for (Qt::MouseButton button = Qt::LeftButton; held_ && button <= Qt::MaxMouseButton;
         button = Qt::MouseButton(button << 1)) {
        if (!held_.testFlag(button) || !mouse_held_.testFlag(button) || button_hand(button) != hand::off)
            continue;
        held_ &= ~Qt::MouseButtons(button);
        if (!held_ && !held_by_key_)
            setDown(false);
        emit mouse_up(button);
    }
    watch_hand();
}

void bitmap_button::watch_hand()
{
    if (!held_ && !held_by_key_)
        hand_watch_.stop();
    else if (!hand_watch_.isActive())
        hand_watch_.start();
}

void bitmap_button::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    let_go();
}

void bitmap_button::hideEvent(QHideEvent* event)
{
    QPushButton::hideEvent(event);
    let_go();
}

void bitmap_button::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        let_go();
}

bool bitmap_button::event(QEvent* event)
{
    // A popup or another widget taking the mouse ends the press; so does the
    // window losing the keyboard, which a control inside it learns from
    // WindowDeactivate (only the window itself gets ActivationChange).
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate)
        let_go();
    return QPushButton::event(event);
}
