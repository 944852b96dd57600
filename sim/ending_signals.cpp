// SPDX-License-Identifier: GPL-3.0-or-later
// signalfd: the ending signals queue up on a descriptor a poll loop or a
// window's event loop can wait on.
#include "ending_signals.h"

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace ending_signals {

int watch()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

bool take(int fd)
{
    signalfd_siginfo info;
    return ::read(fd, &info, sizeof info) == sizeof info;
}

} // namespace ending_signals
