// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding follows the byte layouts the brick answers to; anything it does not
// know is shown with its code, so no telegram goes unexplained.
#include "telegram_meaning.h"

#include "sim_codes.h"

#include <cstdio>

using namespace sim_codes;

namespace telegram_meaning {

namespace {

// Turns telegram and reply bytes into phrases for a log, and pulls out the power and distance
// values. of_telegram reads the kind and command bytes and hands what follows the four-byte header
// to command_words. of_reply gets its phrase from reply_words, which looks back at the telegram
// for what the reply leaves out, and then adds what happened on the line. The word builders index
// their span without checking it, so the size checks in command_words and reply_words must come
// first.
std::string hex_byte(std::uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// Ports 0 to 2 become the letters A to C; another number is shown in hex, so 5 reads "0x05".
std::string output_name(std::uint8_t port)
{
    return port < 3 ? std::string(1, static_cast<char>('A' + port)) : hex_byte(port);
}

// Ports count from 0 in the bytes and from 1 in words: 0 gives "sensor 1", while 4 is out of range
// and gives "sensor 0x04".
std::string sensor_name(std::uint8_t port)
{
    return "sensor " + (port < 4 ? std::to_string(port + 1) : hex_byte(port));
}

std::string run_state_name(std::uint8_t state)
{
    switch (state) {
    case run_state_idle: return "idle";
    case 0x10: return "ramping up";
    case run_state_running: return "running";
    case 0x40: return "ramping down";
    default: return "run state " + hex_byte(state);
    }
}

std::string status_name(std::uint8_t status)
{
    switch (status) {
    case status_ok: return "ok";
    case status_pending: return "busy";
    case status_short_telegram: return "error: short telegram";
    case status_unknown_command: return "error: unknown command";
    case status_out_of_range: return "error: out of range";
    case status_bus_error: return "error: nothing answers on the bus";
    default: return "error " + hex_byte(status);
    }
}

std::string plural(int n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Needs at least ten bytes, which command_words checks: the tacho limit starts at byte 6. Only
// settings that differ from the usual ones are named, so port 0, power 70, mode 0x07, regulation
// 1, ratio 100, running and limit 0 give just "set output A power 70".
std::string output_state_words(byte_span p)
{
    // The byte is signed: 0xBA is 186 unsigned and reads as -70.
    const auto power = static_cast<std::int8_t>(p[1]);
    std::string text = "set output " + output_name(p[0]) + " power " + std::to_string(power);
    if (p[2] != 0x07)
        text += ", mode " + hex_byte(p[2]);
    if (p[3] != 0x01)
        text += ", regulation " + std::to_string(p[3]);
    // Compared as a raw byte but printed signed, so 0x9C shows as turn ratio -100.
    if (p[4] != 100)
        text += ", turn ratio " + std::to_string(static_cast<std::int8_t>(p[4]));
    if (p[5] != run_state_running)
        text += ", " + run_state_name(p[5]);
    if (const std::uint32_t limit = le32(p, 6))
        text += ", tacho limit " + std::to_string(limit);
    return text;
}

std::string lowspeed_write_words(byte_span p)
{
    const std::string sensor = sensor_name(p[0]);
    // p[1] is the number of data bytes and p[2] the number expected back. The caller has checked
    // that 3 + p[1] bytes are there, without which this subspan would run past the end.
    const byte_span data = p.subspan(3, p[1]);
    const bool to_range_sensor = !data.empty() && data[0] == range_sensor_address;
    // Address, register and value: a write to the command register, whose values 1 and 0 have
    // words of their own.
    if (to_range_sensor && data.size() == 3 && data[1] == range_command_register) {
        if (data[2] == 1)
            return sensor + ": measure once";
        if (data[2] == 0)
            return sensor + ": switch off";
        return sensor + ": command " + hex_byte(data[2]);
    }
    // Address and register without a value only choose what a later read returns, hence the
    // wording as a question.
    if (to_range_sensor && data.size() == 2)
        return sensor + ": ask for register " + hex_byte(data[1]) + ", " + plural(p[2], "byte") + " back";
    return sensor + ": low-speed write " + hex_text(bytes(data.begin(), data.end())) + ", "
        + plural(p[2], "byte") + " back";
}

// The words for a direct command with its parameters; "" when they are too short.
std::string command_words(std::uint8_t command, byte_span p)
{
    switch (command) {
    case cmd_battery:
        return "ask battery voltage";
    case cmd_play_tone:
        if (p.size() < 4)
            return "";
        // Both numbers come low byte first: 0xB8 0x01 is 184 + 256 = 440 Hz.
        return "play tone " + std::to_string(p[0] | (p[1] << 8)) + " Hz for " + std::to_string(p[2] | (p[3] << 8))
            + " ms";
    case cmd_set_output_state:
        return p.size() < 10 ? "" : output_state_words(p);
    case cmd_reset_motor_position:
        if (p.size() < 2)
            return "";
        return "reset output " + output_name(p[0]) + " position, " + (p[1] ? "relative" : "absolute");
    case cmd_get_output_state:
        return p.empty() ? "" : "ask output " + output_name(p[0]) + " state";
    case cmd_set_input_mode:
        if (p.size() < 3)
            return "";
        return sensor_name(p[0]) + ": type " + hex_byte(p[1])
            + (p[1] == sensor_type_lowspeed_powered ? " (powered low-speed)" : "") + ", mode " + hex_byte(p[2])
            + (p[2] == 0 ? " (raw)" : "");
    case cmd_ls_write:
        // The first test must stay in front, since the second reads p[1]. With p[1] = 2 the
        // parameters need five bytes; bytes beyond that are ignored.
        return p.size() < 3 || p.size() < 3u + p[1] ? "" : lowspeed_write_words(p);
    case cmd_ls_status:
        return p.empty() ? "" : "ask " + sensor_name(p[0]) + " status";
    case cmd_ls_read:
        return p.empty() ? "" : "read " + sensor_name(p[0]);
    default:
        // Not "", which of_telegram would take for a telegram that is too short.
        return "unknown command " + hex_byte(command);
    }
}

// Keep this list in step with the cases of command_words; a command left out here gets no remark
// about its reply in of_telegram.
bool known_command(std::uint8_t command)
{
    switch (command) {
    case cmd_battery: case cmd_play_tone: case cmd_set_output_state: case cmd_reset_motor_position:
    case cmd_get_output_state: case cmd_set_input_mode: case cmd_ls_write: case cmd_ls_status: case cmd_ls_read:
        return true;
    default:
        return false;
    }
}

bool wants_reply_normally(std::uint8_t command)
{
    return command == cmd_battery || command == cmd_get_output_state || command == cmd_ls_status
        || command == cmd_ls_read;
}

// The telegram a plain status reply answers, in words.
std::string asked_words(byte_span telegram, std::uint8_t command)
{
    // A telegram of exactly four bytes gives an empty parameter span, which is fine; a shorter one
    // must not reach subspan.
    const std::string asked = telegram.size() >= 4 ? command_words(command, telegram.subspan(4)) : "";
    return asked.empty() ? "command " + hex_byte(command) : asked;
}

// What the reply says, judged against the telegram it answers.
std::string reply_words(byte_span telegram, byte_span reply)
{
    // Two length bytes, kind, command and status make five; the lines below index up to the
    // status.
    if (reply.size() < 5)
        return "reply of " + plural(static_cast<int>(reply.size()), "byte");
    const std::uint8_t command = reply[3];
    const std::uint8_t status = reply[4];
    const byte_span data = reply.subspan(5);
    // The port comes from the telegram's first parameter, because the low-speed phrases below find
    // none in the reply. Without that parameter it counts as port 0.
    const std::uint8_t port = telegram.size() > 4 ? telegram[4] : 0;
    // Busy is an ordinary answer for these two commands, so it is picked out before the general
    // branch for a status other than ok.
    if (command == cmd_ls_status && status == status_pending)
        return sensor_name(port) + " busy";
    if (command == cmd_ls_read && status == status_pending)
        return "read " + sensor_name(port) + " → busy";
    if (status != status_ok)
        return asked_words(telegram, command) + ": " + status_name(status);
    // Low byte first and signed: 0x28 0x23 is 0x2328, 9000 mV.
    if (command == cmd_battery && data.size() >= 2)
        return "battery " + std::to_string(static_cast<std::int16_t>(data[0] | (data[1] << 8))) + " mV";
    if (command == cmd_get_output_state && data.size() >= 22)
        return "output " + output_name(data[0]) + ": power " + std::to_string(static_cast<std::int8_t>(data[1])) + ", "
            + run_state_name(data[5]) + ", block count " + std::to_string(static_cast<std::int32_t>(le32(data, 14)));
    if (command == cmd_ls_status && !data.empty())
        return sensor_name(port) + " ready, " + plural(static_cast<std::int8_t>(data[0]), "byte") + " waiting";
    // data[0] is the number of bytes read and data[1] the first of them: 1 and 42 give "→ 42", a
    // count of 0 gives "nothing".
    if (command == cmd_ls_read && data.size() >= 2)
        return "read " + sensor_name(port) + " → " + (data[0] ? std::to_string(data[1]) : "nothing");
    return asked_words(telegram, command) + ": ok";
}

} // namespace

std::string of_telegram(byte_span telegram)
{
    if (telegram.size() < 4)
        return "incomplete telegram";
    const std::uint8_t kind = telegram[2];
    const std::uint8_t command = telegram[3];
    // The no-reply bit is cleared so that a kind compares equal with or without it.
    const std::uint8_t base = kind & ~no_reply_bit;
    if (base == kind_system_reply)
        return "system command " + hex_byte(command) + " (not served)";
    if (base != kind_direct_reply)
        return "unknown kind " + hex_byte(kind);
    std::string text = command_words(command, telegram.subspan(4));
    if (text.empty())
        return "short telegram for command " + hex_byte(command);
    const bool reply_wanted = !(kind & no_reply_bit);
    // Only a departure from the command's habit is mentioned: a battery question with the no-reply
    // bit gets ", no reply wanted", a motor command without it ", reply wanted".
    if (known_command(command) && reply_wanted != wants_reply_normally(command))
        text += reply_wanted ? ", reply wanted" : ", no reply wanted";
    return text;
}

std::string of_reply(const sim_exchange& e)
{
    // Muted and garbage are settled first, since the counts compared below only make sense when
    // the reply itself was sent. For a reply of 7 bytes, 3 sent reads "cut to 3 of 7 bytes" and 10
    // sent "3 noise bytes after it".
    std::string text = reply_words(e.telegram, e.reply);
    if (e.muted)
        return text + "; muted, nothing sent";
    if (e.garbage)
        return text + "; " + plural(static_cast<int>(e.sent_count), "random byte") + " sent instead";
    if (e.sent_count < e.reply.size())
        return text + "; cut to " + std::to_string(e.sent_count) + " of " + std::to_string(e.reply.size()) + " bytes";
    if (e.sent_count > e.reply.size())
        return text + "; " + plural(static_cast<int>(e.sent_count - e.reply.size()), "noise byte") + " after it";
    return text;
}

std::optional<reading> reading_of(byte_span telegram, byte_span reply)
{
    if (telegram.size() < 5 || (telegram[2] & ~no_reply_bit) != kind_direct_reply || telegram[3] != cmd_ls_read)
        return std::nullopt;
    // Byte 5 is the count of bytes read, and 0 means there is no distance; byte 6 is the distance,
    // so seven bytes are needed.
    if (reply.size() < 7 || reply[2] != kind_reply || reply[3] != cmd_ls_read || reply[4] != status_ok || reply[5] == 0)
        return std::nullopt;
    return reading{telegram[4], reply[6]};
}

std::optional<reading> reading_given(const sim_exchange& e)
{
    // Noise after a whole reply is no obstacle, as reading_of looks only at the first seven bytes
    // sent.
    if (e.muted || e.garbage || e.sent_count < e.reply.size())
        return std::nullopt;
    return reading_of(e.telegram, e.sent);
}

std::optional<power_setting> power_of(byte_span telegram)
{
    // The brick carries out only a whole one: port, power, four settings, the limit, one more byte.
    if (telegram.size() < 14 || (telegram[2] & ~no_reply_bit) != kind_direct_reply
        || telegram[3] != cmd_set_output_state)
        return std::nullopt;
    // Mode and run state are not consulted, so a telegram that sets the output idle still yields
    // its power.
    return power_setting{telegram[4], static_cast<std::int8_t>(telegram[5])};
}

} // namespace telegram_meaning
