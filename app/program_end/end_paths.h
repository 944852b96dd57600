// SPDX-License-Identifier: GPL-3.0-or-later
// The end paths' shared steps (end_paths.cpp) and what each platform file
// installs: the requests to end, and the crash's last-resort stop.
#pragma once

#include <chrono>

namespace end_paths {

// Installed by the platform files, once, on the UI thread.
void install_end_requests();
void install_crash_stop();
// Until its next release the platform lets the last-resort path alone.
void uninstall_end_requests();

// On the UI thread: the program ends as Exit ends it. request: the signal
// (POSIX) or the event (Windows) that asked, kept for the exit status.
void end_as_exit_does(int request);
// On the UI thread: every run is asked to end and gets the grace to write its
// stop; the stops of runs still stuck go out last-resort; the port drains.
void stop_every_motor();
// The request that ended the program; 0 when none did.
int ending_request();

} // namespace end_paths
