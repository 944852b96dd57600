// SPDX-License-Identifier: GPL-3.0-or-later
// Watches a window for its first paint and reports once that frame is done.
#include "first_frame.h"

#include "monotonic_clock.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

// A window that never paints still ends, with a failure status.
constexpr int give_up_ms = 20000;

class first_paint_watch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Children paint after the window itself; the frame is complete
            // when control is back in the message loop.
            QTimer::singleShot(0, this, [] {
                std::printf("%lld\n", monotonic_ns());
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

void report_first_frame(QWidget& window)
{
    window.installEventFilter(new first_paint_watch(&window));
    QTimer::singleShot(give_up_ms, &window, [] { QApplication::exit(2); });
}
