// SPDX-License-Identifier: GPL-3.0-or-later
// A push button showing a glyph, which reports the press and release of any
// mouse button, and of a key held in its place (as Qt::NoButton). A release is
// reported exactly once per press, also when the press is lost without one, so
// that nothing started by a press outlives it. While held, it looks at the hand
// every hand_sample_period and lets go of what the hand is off, whatever
// events were eaten on the way.
#pragma once

#include "hand_state.h"

#include <QPushButton>
#include <QTimer>

class bitmap_button : public QPushButton {
    Q_OBJECT

public:
    explicit bitmap_button(QWidget* parent = nullptr);

    // A key held in place of a mouse button: pressed and released as one, and
    // let go of as any press is (focus loss, deactivation, greying, hiding,
    // the hand seen off the key).
    void key_down(device_key key = {});
    void key_up();
    bool held_by_key() const { return held_by_key_; }
    // The key holding the button, as its press named it.
    device_key holding_key() const { return key_; }
    // Reports the release of every button and key still held; the press is gone.
    void let_go();

signals:
    void mouse_down(Qt::MouseButton button);
    void mouse_up(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Lets go of what the hand is seen off.
    void look_at_hand();
    // The hand is watched while anything holds the button.
    void watch_hand();

    Qt::MouseButtons held_;
    // Of those, the buttons a mouse pressed, whose hand can be asked about.
    Qt::MouseButtons mouse_held_;
    bool held_by_key_ = false;
    device_key key_;
    QTimer hand_watch_;
};
