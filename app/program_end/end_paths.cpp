// SPDX-License-Identifier: GPL-3.0-or-later
// What every end path shares: the window closes as Exit closes it, the runs
// get their grace, and whatever they could not send goes out last-resort. The
// display lost ends through exit() from inside the message loop: an exit hook
// stops the motor then, reaching the window only through Form1.
#include "end_paths.h"
#include "program_end.h"

#include "drive_thread.h"
#include "last_resort_stop.h"
#include "mainform.h"
#include "remote_state.h"

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Process-wide: set while the message loop may still call exit() (Qt does
// when the X connection breaks), cleared once main goes on past it.
std::atomic<bool> loop_may_exit{false};
std::atomic<int> asked_by{0};

// Whatever did not end within its grace has its stops sent last-resort,
// which drains them too; ended, the port is drained. True when it ended.
bool last_resort_unless(bool ended)
{
    if (!ended)
        last_resort_stop::send_now();
    else
        last_resort_stop::drain();
    return ended;
}

// Runs asked to end get the grace; stuck ones have their stops sent for them.
// True when every run ended in time. The program goes on after it (Ctrl+Z).
bool stops_out_within_grace()
{
    return last_resort_unless(drive_thread::wait_for_all(drive_thread::stop_grace));
}

// The program's end as one request to the link's worker: every run asked to
// end, every stop served, the port drained and closed; nothing is sent after.
// A worker stuck on the line past the grace has its stops sent last-resort.
bool end_with_every_stop()
{
    if (!state_installed())
        return true;
    return last_resort_unless(state().the_worker.end_and_close(link_worker::stop_grace));
}

// exit() called inside the message loop: nothing after exec() runs, so the
// motor is stopped here. A run still working would meet the objects exit()
// tears down, so the process ends at once then.
void stop_at_exit()
{
    if (!loop_may_exit.exchange(false))
        return;
    std::fputs("verimo: ending inside the message loop; stopping the motor\n", stderr);
    if (Form1)
        Form1->FormClose();
    if (!end_with_every_stop()) {
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

namespace end_paths {

void end_as_exit_does(int request)
{
    asked_by = request;
    if (!Form1)
        return;
    // The runs hear the end at once, even if a click defers the close.
    Form1->FormClose();
    Form1->close_without_asking();
    // Message boxes too: a box must not hold an end nobody will answer.
    QApplication::closeAllWindows();
}

void stop_every_motor()
{
    if (Form1)
        Form1->FormClose();
    stops_out_within_grace();
}

int ending_request()
{
    return asked_by;
}

} // namespace end_paths

program_end_scope::program_end_scope()
{
    end_paths::install_crash_stop();
    end_paths::install_end_requests();
    loop_may_exit = true;
    // Once per process: a test builds a scope for each case.
    static const bool hooked = std::atexit(stop_at_exit) == 0;
    static_cast<void>(hooked);
}

program_end_scope::~program_end_scope()
{
    loop_may_exit = false;
    end_paths::uninstall_end_requests();
}

int program_end_scope::finish(int status)
{
    loop_may_exit = false;
    const int request = end_paths::ending_request();
    const int exit_status = request != 0 ? 128 + request : status;
    if (!end_with_every_stop()) {
        std::fflush(nullptr);
        std::_Exit(exit_status);
    }
    return exit_status;
}
