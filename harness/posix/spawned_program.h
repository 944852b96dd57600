// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a process of its own, for a test or benchmark that starts
// it and ends it from outside. Started with posix_spawn: QProcess starts it
// through a child that shares this process's memory until its exec, which
// ThreadSanitizer's bookkeeping cannot follow. Killed, if still running, when
// the object goes.
#pragma once

#include <optional>

#include <sys/types.h>

class spawned_program {
public:
    // Starts path with no arguments, in this process's environment.
    explicit spawned_program(const char* path);
    ~spawned_program();
    spawned_program(const spawned_program&) = delete;
    spawned_program& operator=(const spawned_program&) = delete;

    bool started() const { return started_; }
    pid_t pid() const { return pid_; }
    // Waits up to timeout_ms until it has stopped itself (as on Ctrl+Z).
    bool stopped_within(int timeout_ms);
    // Its wait status once it has ended, waiting up to timeout_ms; nothing
    // while it runs. The window system's events go on meanwhile.
    std::optional<int> end_within(int timeout_ms);

private:
    bool started_ = false;
    pid_t pid_ = -1;
    std::optional<int> status_;
};
