// SPDX-License-Identifier: GPL-3.0-or-later
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: also qFatal,
// std::terminate and a failed assertion) sends the last-resort stops, with
// async-signal-safe calls alone, then takes the signal's default action, so
// the core dump and the exit status stay as they would be.
#include "end_paths.h"

#include "last_resort_stop.h"

#include <signal.h>

namespace {

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The main thread's stack may be what overflowed: the handler gets its own.
// Process-wide, as the kernel needs it for the whole process life.
alignas(16) unsigned char handler_stack[64 * 1024];

void on_crash(int signal_number)
{
    last_resort_stop::send_now();
    // The action is the default again (SA_RESETHAND) and the signal not
    // blocked (SA_NODEFER): raised again, it ends the process as it would have.
    raise(signal_number);
}

} // namespace

namespace end_paths {

void install_crash_stop()
{
    stack_t alternate{};
    alternate.ss_sp = handler_stack;
    alternate.ss_size = sizeof handler_stack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_handler = on_crash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (const int signal_number : crash_signals)
        sigaction(signal_number, &action, nullptr);
}

} // namespace end_paths
