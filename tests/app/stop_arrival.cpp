// SPDX-License-Identifier: GPL-3.0-or-later
// When the brick first receives a stop; see the header.
#include "stop_arrival.h"

#include "window_fixture.h"

stop_arrival::stop_arrival(window_fixture& fixture) : fixture_(fixture)
{
    // A set-output-state telegram with power 0.
    fixture_.brick().on_exchange([this](const sim_exchange& e) {
        const bool stop = e.telegram.size() == 15 && e.telegram[3] == 0x04 && e.telegram[5] == 0;
        clock::rep none = 0;
        if (stop)
            at_.compare_exchange_strong(none, e.received.time_since_epoch().count());
    });
}

stop_arrival::~stop_arrival()
{
    fixture_.brick().on_exchange(nullptr);
}

long long stop_arrival::ms_after(clock::time_point since) const
{
    const clock::time_point at{clock::duration(at_.load())};
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - since).count();
}
