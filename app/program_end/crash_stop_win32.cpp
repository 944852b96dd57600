// SPDX-License-Identifier: GPL-3.0-or-later
// An unhandled exception sends the last-resort stops (WriteFile of the
// telegrams built in advance) before Windows ends the process as it would have.
#include "end_paths.h"

#include "last_resort_stop.h"

#include <windows.h>

namespace {

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS*)
{
    last_resort_stop::send_now();
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

namespace end_paths {

void install_crash_stop()
{
    SetUnhandledExceptionFilter(on_unhandled_exception);
}

} // namespace end_paths
