// SPDX-License-Identifier: GPL-3.0-or-later
// A push button showing a glyph, which reports the press and release of any
// mouse button, and of a key held in its place (as Qt::NoButton). A release is
// reported exactly once per press, also when the press is lost without one, so
// that nothing started by a press outlives it.
#pragma once

#include <QPushButton>

class bitmap_button : public QPushButton {
    Q_OBJECT

public:
    explicit bitmap_button(QWidget* parent = nullptr);

    // A key held in place of a mouse button: pressed and released as one, and
    // let go of as any press is (focus loss, deactivation, greying, hiding).
    void key_down();
    void key_up();
    bool held_by_key() const { return held_by_key_; }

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
    // Reports the release of every button still held; the press is gone.
    void release_all();

    Qt::MouseButtons held_;
    bool held_by_key_ = false;
};
