// The battery query, which also tells whether a brick answers at all.
#include "brick.h"

#include "port_clock.h"
#include "telegram.h"

namespace {

constexpr int battery_reply_size = 7; // prefix, 0x02, code, status, millivolts (2)
constexpr unsigned char code_battery = 0x0B;

} // namespace

int brick::battery_millivolts()
{
    int millivolts = 0;
    {
        std::lock_guard guard(link->lock());
        static const unsigned char telegram[] = {0x02, 0x00, 0x00, code_battery};
        const unsigned char* reply = request(link, telegram, sizeof telegram, 8);
        // A missing or short reply would leave an earlier connection's bytes at 5..6.
        if (reply_holds(link, battery_reply_size, code_battery))
            millivolts = reply[5] + 256 * static_cast<signed char>(reply[6]);
    }
    // Let the brick settle before the next telegram; no need to hold the link.
    serial_port::pause(std::chrono::milliseconds(80));
    return millivolts;
}
