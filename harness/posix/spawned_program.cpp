// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the program, and waiting for it to stop or end.
#include "spawned_program.h"

#include <QDeadlineTimer>
#include <QTest>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program as a child process and polls it with waitpid until it stops, ends or the time
// runs out. status_ stays empty until the child has been reaped; the waits and the destructor
// check it, so a reaped pid is not waited for or killed again. After a failed start the waits
// return at once.
spawned_program::spawned_program(const char* path)
{
    char* argv[] = {const_cast<char*>(path), nullptr};
    started_ = posix_spawn(&pid_, path, nullptr, nullptr, argv, environ) == 0;
}

spawned_program::~spawned_program()
{
    if (started_ && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool spawned_program::stopped_within(int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (started_ && !status_) {
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
        if (got == pid_ && WIFSTOPPED(status))
            return true;
        // The child ended instead of stopping. This waitpid has reaped it, so the status is kept
        // for end_within.
        if (got == pid_)
            status_ = status;
        else if (deadline.hasExpired())
            break;
        else
            QTest::qWait(5);
    }
    return false;
}

std::optional<int> spawned_program::end_within(int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!status_ && started_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        else if (deadline.hasExpired())
            break;
        else
            QTest::qWait(5);
    }
    // The raw waitpid status, not an exit code; empty when the time ran out or the start failed.
    return status_;
}
