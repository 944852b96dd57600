// SPDX-License-Identifier: GPL-3.0-or-later
// Drops the operator's input while a click's exchanges run; see the header.
#include "click_input_guard.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

// An application-wide filter: it sees each event before any window or control.
class dropped_input : public QObject {
public:
    explicit dropped_input(std::vector<QPointer<QWidget>> stops) : stops_(std::move(stops))
    {
        qApp->installEventFilter(this);
    }

    // The click is over: new presses go through again. The filter stays for
    // the releases still owed to presses it dropped.
    void end_of_click()
    {
        dropping_ = false;
        leave_when_owed_nothing();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!dropping_ || aimed_at_a_stop(watched, static_cast<QMouseEvent*>(event)))
                return false;
            owed_buttons_ |= static_cast<QMouseEvent*>(event)->button();
            return true;
        case QEvent::MouseButtonRelease:
            return drop_release_of(static_cast<QMouseEvent*>(event)->button());
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            return dropping_ && !stops(key) && drop_key_press(key);
        }
        case QEvent::KeyRelease:
            return drop_key_release(static_cast<QKeyEvent*>(event));
        // A key that would trigger a shortcut counts as taken by the focused
        // control, so it comes as a key press, which is dropped.
        case QEvent::ShortcutOverride:
            if (!dropping_ || stops(static_cast<QKeyEvent*>(event)))
                return false;
            event->accept();
            return true;
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return dropping_;
        // A press dropped while the application had the keyboard and mouse
        // gets no release once it has lost them.
        case QEvent::ApplicationDeactivate:
            owed_buttons_ = {};
            owed_keys_.clear();
            leave_when_owed_nothing();
            return false;
        default:
            return false;
        }
    }

private:
    // A press on one of the stops, at its window (where the press is first
    // seen) or at the stop itself.
    bool aimed_at_a_stop(QObject* watched, const QMouseEvent* press) const
    {
        for (const QPointer<QWidget>& stop : stops_) {
            if (!stop || !stop->isEnabled() || !stop->isVisible())
                continue;
            if (watched == stop)
                return true;
            QWidget* window = stop->window();
            if (watched != window->windowHandle())
                continue;
            const QWidget* hit = window->childAt(window->mapFromGlobal(press->globalPosition().toPoint()));
            if (hit == stop || stop->isAncestorOf(hit))
                return true;
        }
        return false;
    }

    // Escape, and Space on a focused stop.
    bool stops(const QKeyEvent* key) const
    {
        if (key->key() == Qt::Key_Escape)
            return true;
        if (key->key() != Qt::Key_Space)
            return false;
        QWidget* focus = QApplication::focusWidget();
        for (const QPointer<QWidget>& stop : stops_)
            if (stop && stop == focus)
                return true;
        return false;
    }

    bool drop_release_of(Qt::MouseButton button)
    {
        if (!owed_buttons_.testFlag(button))
            return false;
        owed_buttons_ &= ~Qt::MouseButtons(button);
        leave_when_owed_nothing();
        return true;
    }

    // A held key's repeats change nothing anyway; they never count as a new press.
    bool drop_key_press(const QKeyEvent* key)
    {
        if (!key->isAutoRepeat())
            owed_keys_.insert(key->key());
        return true;
    }

    bool drop_key_release(const QKeyEvent* key)
    {
        if (key->isAutoRepeat())
            return dropping_ || owed_keys_.contains(key->key());
        if (!owed_keys_.remove(key->key()))
            return false;
        leave_when_owed_nothing();
        return true;
    }

    void leave_when_owed_nothing()
    {
        if (dropping_ || owed_buttons_ || !owed_keys_.isEmpty() || leaving_)
            return;
        leaving_ = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    const std::vector<QPointer<QWidget>> stops_;
    bool dropping_ = true;
    bool leaving_ = false;
    Qt::MouseButtons owed_buttons_;
    QSet<int> owed_keys_;
};

click_input_guard::click_input_guard(std::initializer_list<QWidget*> stops)
    : dropping_(new dropped_input(std::vector<QPointer<QWidget>>(stops.begin(), stops.end())))
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

click_input_guard::~click_input_guard()
{
    QGuiApplication::restoreOverrideCursor();
    dropping_->end_of_click();
}
