// SPDX-License-Identifier: GPL-3.0-or-later
// The battery query, which also tells whether a brick answers at all.
#include "brick.h"

#include "exchange.h"
#include "port_clock.h"

namespace {

constexpr int battery_read_count = 8;
constexpr int battery_reply_size = 7; // prefix, 0x02, code, status, millivolts (2)

} // namespace

int brick::battery_millivolts()
{
    const reply r =
        request(link, telegram(telegram_kind::reply_wanted, command_code::battery_level), battery_read_count);
    // Without a whole reply there are no millivolts, whatever an earlier connection left.
    const int millivolts = r.holds(battery_reply_size, command_code::battery_level) ? r.signed16_at(5) : 0;
    // Let the brick settle before the next telegram; no need to hold the link.
    serial_port::pause(std::chrono::milliseconds(80));
    return millivolts;
}
