// SPDX-License-Identifier: GPL-3.0-or-later
// The motor on one output port: output-state telegrams and the tacho counters.
#include "drive_motor.h"

#include "exchange.h"
#include "last_resort_stop.h"

namespace {

constexpr int mode_on_brake_regulated = 7;
constexpr int run_state_running = 0x20;
// Counted from the length prefix, as the offsets in keep_output_state are.
constexpr int output_state_reply_size = 27;
// The reply's fields end with the block tacho count at 19..22.
constexpr int output_state_reply_used = 23;
constexpr reply_frame_start output_state_reply_start =
    frame_start_of(output_state_reply_size, command_code::get_output_state);

telegram output_state_query(int port)
{
    telegram t(telegram_kind::reply_wanted, command_code::get_output_state);
    t.put8(port);
    return t;
}

} // namespace

// A run on another thread may be building a telegram from the port just now.
int drive_motor::set_port(int p)
{
    port = p;
    keep_last_resort_stop(p);
    return 1;
}

// With a two-byte length prefix, kind and code ahead of them, the fields make 15 bytes: port at 4,
// power at 5, the four-byte limit at 10..13 and the closing zero at 14. motor_watch relies on that
// size and on power at 5 to tell a stop from a run.
telegram drive_motor::output_state_telegram(int p, int power, int mode, int regulation, int ratio, int state,
                                            int limit) const
{
    telegram t(telegram_kind::no_reply, command_code::set_output_state);
    t.put8(p).put8(power).put8(mode).put8(regulation).put8(ratio).put8(state).put32(limit);
    // The telegram ends with one more byte, always zero.
    t.put8(0);
    return t;
}

telegram drive_motor::run_telegram(int p, int power) const
{
    return output_state_telegram(p, power, mode_on_brake_regulated, regulation_mode, turn_ratio, run_state_running, 0);
}

// The stop is the run telegram with power 0, built with the regulation mode and turn ratio held at
// the time of the call.
void drive_motor::keep_last_resort_stop(int p) const
{
    const telegram stop = run_telegram(p, 0);
    last_resort_stop::may_turn(p, stop.data(), stop.size());
}

int drive_motor::set_output_state(int power, int mode, int regulation, int ratio, int state, int limit)
{
    return set_output_state_on(port, power, mode, regulation, ratio, state, limit);
}

int drive_motor::set_output_state_on(int p, int power, int mode, int regulation, int ratio, int state, int limit)
{
    // Registered before the send, so a stop is on hand by the time the motor can turn. Power 0
    // turns nothing and needs none. The stop kept is the one run_telegram builds, whatever mode
    // and state the caller passes here.
    if (power != 0)
        keep_last_resort_stop(p);
    return send(link, output_state_telegram(p, power, mode, regulation, ratio, state, limit));
}

int drive_motor::run(int power)
{
    return run_on(port, power);
}

int drive_motor::run_on(int p, int power)
{
    if (power != 0)
        keep_last_resort_stop(p);
    return send(link, run_telegram(p, power));
}

int drive_motor::stop()
{
    return run(0);
}

int drive_motor::stop_on(int p)
{
    return run_on(p, 0);
}

int drive_motor::reset_position(int relative)
{
    return send(link, telegram(telegram_kind::no_reply, command_code::reset_motor_position).put8(port).put8(relative));
}

// Gives 1 for a whole reply, 0 otherwise.
int drive_motor::get_output_state()
{
    ask_output_state();
    return keep_output_state(link->read_reply(output_state_reply_size)) ? 1 : 0;
}

void drive_motor::ask_output_state()
{
    send_request(link, output_state_query(port));
}

// The reply stays on the line until take_position collects it, after the reply ahead of it has
// been read.
void drive_motor::ask_output_state_behind()
{
    send_request_behind(link, output_state_query(port));
}

int drive_motor::take_position()
{
    bool answered = false;
    return take_position(answered);
}

// The reply to ask_output_state_behind, read right behind the reply before it.
int drive_motor::take_position(bool& answered)
{
    // Without a usable reply the count returned is the one kept earlier; only answered tells the
    // two apart.
    answered = keep_output_state(link->read_reply_starting(output_state_reply_size, output_state_reply_start));
    return block_tacho_count;
}

// Checks before it stores, so a short or foreign reply leaves all four fields as they were. The
// last count takes bytes 19..22, hence 23 bytes are enough out of the 27 asked for.
bool drive_motor::keep_output_state(const reply& r)
{
    if (!r.holds(output_state_reply_used, command_code::get_output_state))
        return false;
    run_state = r.signed8_at(10);
    tacho_limit = r.signed32_at(11);
    tacho_count = r.signed32_at(15);
    block_tacho_count = r.signed32_at(19);
    return true;
}

// Leaves the kept tacho fields alone. An empty result means no usable answer, which a caller must
// not take for power 0.
std::optional<int> drive_motor::reported_power(int p)
{
    const reply r = request(link, output_state_query(p), output_state_reply_size);
    if (!r.holds(output_state_reply_used, command_code::get_output_state))
        return std::nullopt;
    // A reply has a status byte at 4, so power sits at 6 here, against 5 in the telegram that sets
    // it.
    return r.signed8_at(6);
}

int drive_motor::position()
{
    bool answered = false;
    return position(answered);
}

int drive_motor::position(bool& answered)
{
    // Held over the field too, so another thread's query cannot change it between.
    answered = get_output_state() == 1;
    return block_tacho_count;
}

// The stop goes out before the reply is read, so the motor does not run on while the reply
// travels. Since a stop asks for no reply, the next one due is still the query's. The count is the
// one asked for ahead of the stop, so any coasting afterwards is not in it.
int drive_motor::position_then_stop()
{
    ask_output_state();
    stop();
    keep_output_state(link->read_reply(output_state_reply_size));
    return block_tacho_count;
}
