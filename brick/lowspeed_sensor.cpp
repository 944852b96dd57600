// SPDX-License-Identifier: GPL-3.0-or-later
// A device on an input port's low-speed bus: input mode, bus writes, status
// polling and bus reads.
#include "lowspeed_sensor.h"

#include "exchange.h"
#include "port_clock.h"

#include <chrono>

namespace {

constexpr int status_pending = 0x20;
constexpr int status_channel_busy = 0xE0;
constexpr int status_reply_size = 6;
constexpr int ls_read_count = 24;
// A bus message holds at most 16 data bytes.
constexpr int largest_ls_write = 16;
// A sensor that answers busy for good must not hold a reading (or a run
// waiting for it) without end. It costs what a missing reply costs, and the
// rest of the click or pass gives up as after one, so a connect (a battery
// query, its 80 ms pause and six readings) waits about 0.6 s for replies
// however the sensor behaves, inside the second a click may take. Only time
// on an awake line counts: a waking link delivers the measuring command and
// the first poll together, and the sensor rightly answers that poll busy.
constexpr std::chrono::milliseconds busy_polling_bound = serial_link::reply_start_timeout;

} // namespace

int lowspeed_sensor::set_input_mode(int sensor_type)
{
    constexpr int sensor_mode_raw = 0;
    return send(link, telegram(telegram_kind::no_reply, command_code::set_input_mode)
                          .put8(port)
                          .put8(sensor_type)
                          .put8(sensor_mode_raw));
}

int lowspeed_sensor::ls_status()
{
    const reply r =
        request(link, telegram(telegram_kind::reply_wanted, command_code::ls_get_status).put8(port), status_reply_size);
    if (!r.holds(status_reply_size, command_code::ls_get_status))
        return 0;
    status = r.at(4);
    bytes_ready = r.signed8_at(5);
    return 1;
}

lowspeed_sensor::bus_state lowspeed_sensor::poll_status()
{
    if (!ls_status())
        return bus_state::silent;
    return status == status_pending || status == status_channel_busy ? bus_state::busy : bus_state::ready;
}

int lowspeed_sensor::ls_write(const unsigned char* data, int n, int receive_length)
{
    if (n < 0 || n > largest_ls_write)
        return 0;
    telegram t(telegram_kind::no_reply, command_code::ls_write);
    t.put8(port).put8(n).put8(receive_length);
    for (int i = 0; i < n; ++i)
        t.put8(data[i]);
    return send(link, t);
}

unsigned char* lowspeed_sensor::ls_read()
{
    ask_ls_read();
    take_ls_read();
    return reply_buffer + 5;
}

void lowspeed_sensor::ask_ls_read()
{
    send_request(link, telegram(telegram_kind::reply_wanted, command_code::ls_read).put8(port));
}

reply lowspeed_sensor::take_ls_read()
{
    return link->read_reply(ls_read_count);
}

// Only time on an awake line counts against the bound: the waits for a
// waking line's replies are taken off.
bool lowspeed_sensor::wait_until_ready()
{
    const auto start = serial_port::now();
    const auto waking_before = link->waking_waited();
    for (;;) {
        const bus_state state = poll_status();
        if (state != bus_state::busy)
            return state == bus_state::ready;
        const auto waking = link->waking_waited() - waking_before;
        if (serial_port::now() - start - waking >= busy_polling_bound) {
            link->heard_silence();
            return false;
        }
    }
}

// The link pointer is written only when it changes: a sensor gets its link at
// its first rebuild, before any run can use it, and moves to another link
// only while no run uses it.
void lowspeed_sensor::rebind_bus(int p, serial_link* l)
{
    port = p;
    status = 1;
    bytes_ready = 0;
    if (link != l)
        link = l;
}
