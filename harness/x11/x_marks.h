// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of x_input::mark: notes the last mark the program has
// read from the X server. The events sent before a mark reached the program
// before it, so a test knows when its input has arrived without guessing a
// time. Lives on the window's thread; seen() may be read from any thread.
#pragma once

#include <QAbstractNativeEventFilter>

#include <atomic>

class x_marks : public QAbstractNativeEventFilter {
public:
    // mark_type: x_input::mark_type() of the connection that sends the marks.
    explicit x_marks(unsigned long mark_type);
    ~x_marks() override;
    x_marks(const x_marks&) = delete;
    x_marks& operator=(const x_marks&) = delete;

    unsigned long seen() const { return seen_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    const unsigned long mark_type_;
    std::atomic<unsigned long> seen_{0};
};
