// SPDX-License-Identifier: GPL-3.0-or-later
// The stops the brick is owed, and sending them.
#include "owed_stops.h"

#include "drive_motor.h"

#include <mutex>

namespace {

unsigned bit_of(int port)
{
    // The mask keeps the shift defined even for port -1; port 2 gives 4.
    return 1u << (static_cast<unsigned>(port) & 31u);
}

} // namespace

bool owed_stops::stop(int port)
{
    std::lock_guard guard(motor_.link->lock());
    const bool written = motor_.stop_on(port) == 1;
    if (written)
        sent(port);
    else
        owe(port);
    return written;
}

bool owed_stops::stop_current()
{
    // Held across both steps so the port cannot change before its stop is written; stop() locks
    // again, so the lock must be re-entrant.
    std::lock_guard guard(motor_.link->lock());
    return stop(motor_.port);
}

void owed_stops::owe(int port)
{
    owed_ |= bit_of(port);
}

void owed_stops::sent(int port)
{
    if (port < 0 || port >= output_ports)
        return;
    // stop() still holds the link's lock, so the count is this stop's own number.
    stop_telegram_[static_cast<std::size_t>(port)] = motor_.link->telegrams_written();
    unconfirmed_ |= bit_of(port);
}

void owed_stops::send()
{
    // A failed write leaves the bit set for the next call.
    for (int port = 0; port < output_ports; ++port)
        if ((owed_ & bit_of(port)) && stop(port))
            owed_ &= ~bit_of(port);
}

void owed_stops::line_ended(bool lost)
{
    const std::uint64_t answered = motor_.link->answered_through();
    for (int port = 0; port < output_ports; ++port) {
        const unsigned bit = bit_of(port);
        if (!(unconfirmed_ & bit))
            continue;
        unconfirmed_ &= ~bit;
        // Stop number 7 is owed again if answered is 7, but not if it is 8.
        if (lost && answered <= stop_telegram_[static_cast<std::size_t>(port)])
            owe(port);
    }
}
