// SPDX-License-Identifier: GPL-3.0-or-later
// Driving from the keyboard: the drive keys, held as a mouse button is, and
// Escape for Stop.
#include "drive_keys.h"

#include "bitmap_button.h"
#include "hand_state.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Controls whose own keys Up and Down are: a slider, a list, a text box.
bool uses_arrow_keys(const QWidget* focus)
{
    return qobject_cast<const QAbstractSlider*>(focus) || qobject_cast<const QComboBox*>(focus)
        || qobject_cast<const QAbstractSpinBox*>(focus) || qobject_cast<const QLineEdit*>(focus)
        || qobject_cast<const QAbstractScrollArea*>(focus);
}

bool no_modifiers(const QKeyEvent* key)
{
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

// The application sees every key before the focused control does, which
// would take Up and Down to move the focus and Space to click.
drive_keys::drive_keys(QWidget* window, bitmap_button* forward, bitmap_button* reverse, QAbstractButton* stop)
    : QObject(window), window_(window), forward_(forward), reverse_(reverse), stop_(stop)
{
    qApp->installEventFilter(this);
}

drive_keys::~drive_keys()
{
    qApp->removeEventFilter(this);
}

bool drive_keys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show)
        return let_go_for_a_box(watched);
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A key reaches the focused control (the window when none has the focus),
    // then its parents while ignored: it is taken at its first stop only.
    QWidget* focus = QApplication::focusWidget();
    if (watched == (focus ? focus : window_) && (!focus || focus->window() == window_))
        return type == QEvent::KeyPress ? key_press(key, focus) : key_release(key);
    // The held key's release may go to a popup, which has the keyboard
    // without the window losing it: it ends the hold all the same.
    if (type == QEvent::KeyRelease && watched->isWidgetType())
        return key_release(key);
    return false;
}

// A box of the window takes the hand's input; what it held goes.
bool drive_keys::let_go_for_a_box(QObject* watched)
{
    const auto* box = qobject_cast<const QDialog*>(watched);
    if (box && box->isModal()) {
        forward_->let_go();
        reverse_->let_go();
    }
    return false;
}

bitmap_button* drive_keys::held() const
{
    return holder_ && holder_->held_by_key() ? holder_ : nullptr;
}

bitmap_button* drive_keys::drive_button_for(int key, QWidget* focus) const
{
    if (key == Qt::Key_Space && (focus == forward_ || focus == reverse_))
        return static_cast<bitmap_button*>(focus);
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !uses_arrow_keys(focus))
        return key == Qt::Key_Up ? forward_ : reverse_;
    return nullptr;
}

bool drive_keys::key_press(const QKeyEvent* key, QWidget* focus)
{
    bitmap_button* drive = no_modifiers(key) ? drive_button_for(key->key(), focus) : nullptr;
    // A button that is greyed leaves the key to the focused control.
    if (drive && !drive->isEnabled())
        drive = nullptr;
    const bool repeat = key->isAutoRepeat()
        || (key->key() == released_key_ && key->timestamp() != 0 && key->timestamp() == released_at_);
    if (repeat)
        return drive || (held() && key->key() == holding_key_);
    // The held key pressed again after a release that did not end the hold
    // (the hand was on the key) goes on holding.
    if (held() && key->key() == holding_key_)
        return true;
    // A second key ends the hold, and does nothing else but for Escape, which stops.
    if (bitmap_button* holding = held()) {
        holding->key_up();
        if (key->key() != Qt::Key_Escape)
            return true;
    }
    if (key->key() == Qt::Key_Escape && no_modifiers(key) && stop_->isEnabled()) {
        stop_->click();
        return true;
    }
    if (!drive)
        return false;
    holder_ = drive;
    holding_key_ = key->key();
    drive->key_down(device_key_of(*key));
    return true;
}

bool drive_keys::key_release(const QKeyEvent* key)
{
    if (!key->isAutoRepeat()) {
        released_key_ = key->key();
        released_at_ = key->timestamp();
    }
    bitmap_button* holding = held();
    if (!holding || key->key() != holding_key_)
        return false;
    // A repeat whose press the window system could not pair with its release
    // (on a loaded machine the press comes late) shows as a release while the
    // key is still down: the hand decides, and the button watches it.
    if (!key->isAutoRepeat() && key_hand(holding->holding_key()) != hand::on)
        holding->key_up();
    return true;
}
