// SPDX-License-Identifier: GPL-3.0-or-later
// The application random play runs in: it shows the safety rules every event
// before it is delivered, ahead of any event filter, so they judge the
// operator's input exactly as the window gets it.
#pragma once

#include <QApplication>

#include <functional>

class play_application : public QApplication {
    Q_OBJECT

public:
    using watcher = std::function<void(QObject* receiver, QEvent* event)>;

    play_application(int& argc, char** argv);

    // Shows watch every event from now on; nullptr for none.
    void watch(watcher watch) { watcher_ = std::move(watch); }

    bool notify(QObject* receiver, QEvent* event) override;

    // Once, before the first sequence: shows a window and reads a key.
    void warm_up();

private:
    watcher watcher_;
    bool warm_ = false;
};
