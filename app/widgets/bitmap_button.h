// SPDX-License-Identifier: GPL-3.0-or-later
// A push button showing a glyph, which reports the press and release of any
// mouse button. A release is reported exactly once per press, also when the
// press is lost without one, so that nothing started by a press outlives it.
#pragma once

#include <QPushButton>

class bitmap_button : public QPushButton {
    Q_OBJECT

public:
    explicit bitmap_button(QWidget* parent = nullptr);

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
};
