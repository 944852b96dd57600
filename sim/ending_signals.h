// SPDX-License-Identifier: GPL-3.0-or-later
// The signals that end the simulated brick (SIGINT, SIGTERM, SIGHUP), read
// from a descriptor instead of a handler, so ending is an ordinary event.
#pragma once

namespace ending_signals {

// Blocks the ending signals in this thread and every thread it starts later
// (call before any thread starts); a descriptor that becomes readable when one
// comes, or -1.
int watch();
// Reads the signal that came; true when one was there.
bool take(int fd);

} // namespace ending_signals
