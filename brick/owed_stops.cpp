// SPDX-License-Identifier: GPL-3.0-or-later
// The stops the brick is owed, sending them, and what confirms them.
#include "owed_stops.h"

#include "drive_motor.h"
#include "owed_stops_file.h"

#include <mutex>

namespace {

unsigned bit_of(int port)
{
    return 1u << (static_cast<unsigned>(port) & 31u);
}

// The brick had stopped answering by the time of telegram number: the newest
// reply known to have failed to begin is newer than the newest whole one.
bool silent_by(const serial_link& link)
{
    return link.unanswered_through() > link.answered_through();
}

} // namespace

bool owed_stops::stop(int port)
{
    const bool written = motor_.stop_on(port) == 1;
    {
        std::lock_guard guard(accounts_);
        if (written)
            sent(port);
        else
            owed_ |= bit_of(port);
    }
    keep();
    return written;
}

bool owed_stops::stop_current()
{
    return stop(motor_.port);
}

void owed_stops::owe(int port)
{
    {
        std::lock_guard guard(accounts_);
        owed_ |= bit_of(port);
    }
    keep();
}

void owed_stops::use_line(const std::string& com_name)
{
    {
        std::lock_guard guard(file_mutex_);
        line_name_ = com_name;
        file_ = owed_stops_file::path_for(com_name);
        kept_ = owed_stops_file::read(file_);
        owed_ |= kept_;
    }
    keep();
}

void owed_stops::sent(int port)
{
    if (port < 0 || port >= output_ports)
        return;
    const unsigned bit = bit_of(port);
    stop_telegram_[static_cast<std::size_t>(port)] = motor_.link->telegrams_written();
    unconfirmed_ |= bit;
    // A stop sent again stays in doubt until the brick confirms it.
    if (silent_by(*motor_.link) || (in_doubt() & bit))
        doubtful_ |= bit;
    else
        doubtful_ &= ~bit;
}

void owed_stops::send()
{
    for (int port = 0; port < output_ports; ++port) {
        if (!(owed_ & bit_of(port)))
            continue;
        doubtful_ |= bit_of(port);
        if (stop(port)) {
            std::lock_guard guard(accounts_);
            owed_ &= ~bit_of(port);
        }
    }
    keep();
}

void owed_stops::line_ended(bool lost)
{
    std::unique_lock guard(accounts_);
    const std::uint64_t answered = motor_.link->answered_through();
    for (int port = 0; port < output_ports; ++port) {
        const unsigned bit = bit_of(port);
        if (!(unconfirmed_ & bit))
            continue;
        unconfirmed_ &= ~bit;
        // A stop in doubt is owed unless the brick told its power since.
        if ((doubtful_ & bit) || (lost && answered <= stop_telegram_[static_cast<std::size_t>(port)]))
            owed_ |= bit;
        doubtful_ &= ~bit;
        sent_again_ &= ~bit;
    }
    guard.unlock();
    keep();
}

// Any thread: the link's numbers are atomics, and a stop being written
// counts once its accounts are in.
void owed_stops::review()
{
    std::unique_lock guard(accounts_);
    const serial_link& link = *motor_.link;
    const std::uint64_t answered = link.answered_through();
    const std::uint64_t unanswered = link.unanswered_through();
    for (int port = 0; port < output_ports; ++port) {
        const unsigned bit = bit_of(port);
        if (!(unconfirmed_ & bit))
            continue;
        const std::uint64_t stop_number = stop_telegram_[static_cast<std::size_t>(port)];
        if (unanswered > stop_number)
            doubtful_ |= bit;
        else if (answered > stop_number && !(doubtful_ & bit))
            confirmed(port);
    }
    guard.unlock();
    keep();
}

// The power is asked without the accounts held; a stop sent meanwhile keeps its doubt.
void owed_stops::confirm_by_state()
{
    for (int port = 0; port < output_ports; ++port) {
        const unsigned bit = bit_of(port);
        if (!(doubtful_ & unconfirmed_ & ~owed_ & bit))
            continue;
        const std::uint64_t asked_after = stop_telegram_[static_cast<std::size_t>(port)];
        if (motor_.reported_power(port) != 0)
            continue;
        std::lock_guard guard(accounts_);
        if (stop_telegram_[static_cast<std::size_t>(port)] == asked_after)
            confirmed(port);
    }
    keep();
}

void owed_stops::confirmed(int port)
{
    const unsigned bit = bit_of(port);
    unconfirmed_ &= ~bit;
    doubtful_ &= ~bit;
    sent_again_ &= ~bit;
}

bool owed_stops::send_again()
{
    review();
    send();
    const unsigned due = doubtful_ & unconfirmed_ & ~owed_;
    for (int port = 0; port < output_ports; ++port)
        if (due & bit_of(port)) {
            stop(port);
            sent_again_ |= bit_of(port);
        }
    return doubtful_ != 0;
}

std::string owed_stops::line_name()
{
    std::lock_guard guard(file_mutex_);
    return line_name_;
}

// Written only when what is in doubt changed: a stop on a line that answers
// touches no file.
void owed_stops::keep()
{
    std::lock_guard guard(file_mutex_);
    const unsigned now = in_doubt();
    if (now == kept_ || file_.empty())
        return;
    if (owed_stops_file::write(file_, now))
        kept_ = now;
}
