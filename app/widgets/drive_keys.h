// SPDX-License-Identifier: GPL-3.0-or-later
// Driving from the keyboard, with the same promise as the mouse. Space held
// on the focused Forward or Reverse button, or Up or Down held anywhere in the
// window but in a control that uses those keys itself (a slider, a list, a
// text box), holds that button down as a mouse button would; the key's
// release (also one a popup gets) or any second key lets go of it, as do a
// focus loss, the window's deactivation and the hand seen off the key (the
// button's own rules). Escape is the Stop button. A key acts only while its
// button is enabled; a held key's repeats start and end nothing, also those
// the window system could not pair, while the hand is seen on the key. A
// modal box opening lets go of both buttons, mouse or key.
#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;
class QWidget;
class bitmap_button;

class drive_keys : public QObject {
public:
    // Watches the keys of window, whose drive buttons and Stop button these are.
    drive_keys(QWidget* window, bitmap_button* forward, bitmap_button* reverse, QAbstractButton* stop);
    ~drive_keys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool key_press(const QKeyEvent* key, QWidget* focus);
    bool key_release(const QKeyEvent* key);
    bool let_go_for_a_box(QObject* watched);
    // The drive button key stands for with focus where it is; null for none.
    bitmap_button* drive_button_for(int key, QWidget* focus) const;
    // The button a key still holds down; null when none does.
    bitmap_button* held() const;

    QWidget* window_;
    bitmap_button* forward_;
    bitmap_button* reverse_;
    QAbstractButton* stop_;
    bitmap_button* holder_ = nullptr;
    int holding_key_ = 0;
    // The last key released, to know the press of a repeat that came apart
    // from its release (both carry the same time).
    int released_key_ = 0;
    unsigned long long released_at_ = 0;
};
