// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT)
// and Ctrl+Z (SIGTSTP), carried to the UI thread over a socket pair a
// QSocketNotifier reads: a handler only writes the signal's number. A second
// signal of a kind already on its way means the UI thread did not get to it:
// the handler then sends the last-resort stops itself and ends (or suspends)
// the process at once.
#include "end_paths.h"

#include "last_resort_stop.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int end_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The accepted process-wide state of signal handling, async-signal-safe:
// the pair's write end, and per signal whether one is on its way to the UI
// thread (an end stays on its way until the process is gone).
int signal_pipe[2] = {-1, -1};
std::atomic<bool> on_its_way[NSIG] = {};
static_assert(std::atomic<bool>::is_always_lock_free);
// Counts the suspends a second Ctrl+Z made in its handler, so the UI
// thread, getting to the first one after SIGCONT, does not suspend again.
std::atomic<unsigned> suspended_in_handler{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
QSocketNotifier* notifier = nullptr;

void suspend_now()
{
    raise(SIGSTOP);
}

void on_signal(int signal_number)
{
    const int saved_errno = errno;
    if (on_its_way[signal_number].exchange(true)) {
        last_resort_stop::send_now();
        if (signal_number == SIGTSTP) {
            suspended_in_handler.fetch_add(1);
            suspend_now();
        } else {
            _exit(128 + signal_number);
        }
    } else {
        const auto byte = static_cast<unsigned char>(signal_number);
        [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

void take_signal(int signal_number)
{
    if (signal_number == SIGTSTP) {
        std::fputs("verimo: suspending (Ctrl+Z): the motor stops first\n", stderr);
        const unsigned before = suspended_in_handler.load();
        end_paths::stop_every_motor();
        on_its_way[SIGTSTP] = false;
        if (suspended_in_handler.load() == before)
            suspend_now();
        return;
    }
    std::fprintf(stderr, "verimo: ending on signal %d, as Exit does\n", signal_number);
    end_paths::end_as_exit_does(signal_number);
}

void read_signals()
{
    unsigned char byte = 0;
    while (::read(signal_pipe[0], &byte, 1) == 1)
        take_signal(byte);
}

void handle(int signal_number)
{
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

} // namespace

namespace end_paths {

void install_end_requests()
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0) {
        std::perror("verimo: no signal pair; signals end the program without stopping the motor first");
        return;
    }
    notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { read_signals(); });
    for (const int signal_number : end_signals) {
        // A signal ignored when the program started (nohup, a shell's background job) stays ignored.
        struct sigaction before {};
        sigaction(signal_number, nullptr, &before);
        if (before.sa_handler != SIG_IGN)
            handle(signal_number);
    }
    handle(SIGTSTP);
}

void uninstall_end_requests()
{
    for (const int signal_number : end_signals)
        signal(signal_number, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    delete notifier;
    notifier = nullptr;
    // No handler runs any more: an install after this one starts afresh (a
    // test process installs them for each window it plays).
    for (int& end : signal_pipe)
        if (end >= 0)
            ::close(std::exchange(end, -1));
    for (std::atomic<bool>& way : on_its_way)
        way = false;
}

} // namespace end_paths
