// SPDX-License-Identifier: GPL-3.0-or-later
// The stops in doubt, sent again pass after pass while the line is up.
#include "stop_retry.h"

#include "remote_state.h"

#include <mutex>

void stop_retry_thread::execute()
{
    owed_stops& stops = share().stops;
    while (!terminated() && line_up()) {
        {
            remote_state& remote = state();
            std::lock_guard guard(remote.the_link.lock());
            // Asked first: a stop that did arrive is not sent again.
            stops.confirm_by_state();
            if (!stops.send_again())
                return;
        }
        wait_a_while(pause);
    }
}
