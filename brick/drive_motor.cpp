// The motor on one output port: output-state telegrams and the tacho counters.
#include "drive_motor.h"

#include "telegram.h"

#include <cstdint>

namespace {

constexpr int mode_on_brake_regulated = 7;
constexpr int run_state_running = 0x20;
constexpr unsigned char code_get_output_state = 0x06;
constexpr int output_state_reply_size = 27;
// The reply's fields end with the block tacho count at 19..22.
constexpr int output_state_reply_used = 23;
constexpr serial_link::frame_start output_state_reply_start = {output_state_reply_size - 2, 0x00, 0x02,
                                                               code_get_output_state};

unsigned char byte_of(int value)
{
    return static_cast<unsigned char>(value);
}

int le32_at(const unsigned char* p)
{
    const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
    return static_cast<int>(v);
}

} // namespace

// A run on another thread may be building a telegram from the port just now.
int drive_motor::set_port(int p)
{
    std::lock_guard guard(link->lock());
    port = p;
    return 1;
}

int drive_motor::set_output_state(int power, int mode, int regulation, int ratio, int state, int limit)
{
    std::lock_guard guard(link->lock());
    const unsigned char telegram[] = {
        0x0D, 0x00, 0x80, 0x04,
        byte_of(port), byte_of(power), byte_of(mode), byte_of(regulation), byte_of(ratio), byte_of(state),
        byte_of(limit), byte_of(limit >> 8), byte_of(limit >> 16), byte_of(limit >> 24),
        0x00,
    };
    return link->write(telegram, sizeof telegram);
}

int drive_motor::run(int power)
{
    return set_output_state(power, mode_on_brake_regulated, regulation_mode, turn_ratio, run_state_running, 0);
}

int drive_motor::stop()
{
    return run(0);
}

int drive_motor::reset_position(int relative)
{
    std::lock_guard guard(link->lock());
    const unsigned char telegram[] = {0x04, 0x00, 0x80, 0x0A, byte_of(port), byte_of(relative)};
    return link->write(telegram, sizeof telegram);
}

int drive_motor::get_output_state()
{
    std::lock_guard guard(link->lock());
    ask_output_state();
    return take_output_state();
}

void drive_motor::ask_output_state()
{
    const unsigned char telegram[] = {0x03, 0x00, 0x00, code_get_output_state, byte_of(port)};
    send_request(link, telegram, sizeof telegram);
}

void drive_motor::ask_output_state_behind()
{
    std::lock_guard guard(link->lock());
    const unsigned char telegram[] = {0x03, 0x00, 0x00, code_get_output_state, byte_of(port)};
    send_request_behind(link, telegram, sizeof telegram);
}

int drive_motor::take_position()
{
    std::lock_guard guard(link->lock());
    take_output_state(true);
    return block_tacho_count;
}

// The reply to ask_output_state, under the lock held since.
int drive_motor::take_output_state(bool behind)
{
    const unsigned char* reply = behind ? link->read_reply_starting(output_state_reply_size, output_state_reply_start)
                                        : link->read_reply(output_state_reply_size);
    if (!reply_holds(link, output_state_reply_used, code_get_output_state))
        return 0;
    run_state = static_cast<signed char>(reply[10]);
    tacho_limit = le32_at(reply + 11);
    tacho_count = le32_at(reply + 15);
    block_tacho_count = le32_at(reply + 19);
    return 1;
}

// Without a whole reply the last good count stands, so a readout does not jump.
int drive_motor::position()
{
    // Held over the field too, so another thread's query cannot change it between.
    std::lock_guard guard(link->lock());
    get_output_state();
    return block_tacho_count;
}

int drive_motor::position_then_stop()
{
    std::lock_guard guard(link->lock());
    ask_output_state();
    stop();
    take_output_state();
    return block_tacho_count;
}
