// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide state and the device objects, created at start-up before
// the window (the link first, then the devices bound to it), and the one
// place that says which state is the process's.
#include "remote_state.h"

#include <cassert>

namespace {

// Written only while no other thread of the program runs.
remote_state* installed = nullptr;

} // namespace

remote_state& state()
{
    assert(installed);
    return *installed;
}

remote_state_scope::remote_state_scope() : state_(std::make_unique<remote_state>())
{
    installed = state_.get();
}

// The worker's end sends every stop and closes the port; one stuck on the
// line past the grace keeps the state it works on.
remote_state_scope::~remote_state_scope()
{
    if (!state_)
        return;
    if (!state_->the_worker.end_and_close(link_worker::stop_grace)) {
        leave_to_running_threads();
        return;
    }
    installed = nullptr;
}

bool state_installed()
{
    return installed != nullptr;
}

void remote_state_scope::leave_to_running_threads()
{
    static_cast<void>(state_.release());
}
