// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of telegrams and replies: the two length bytes, the kind of
// telegram, the command codes the devices send, the mark of a reply.
#pragma once

#include <cstdint>

// Offsets 0 and 1: the length of the rest of the frame, low byte first.
constexpr std::uint32_t length_prefix_size = 2;

// The most bytes of one telegram the link sends at once, its length included.
constexpr int largest_telegram_size = 64;
// The most bytes of one reply the link keeps, its length included.
constexpr int largest_reply_size = 64;
// The brick's output ports, A, B and C: where a motor may turn.
constexpr int output_port_count = 3;

// The whole frame's size as its two length bytes announce it.
inline std::uint32_t announced_frame_size(const unsigned char* prefix)
{
    return length_prefix_size + prefix[0] + 256u * prefix[1];
}

// Offset 2 of a telegram: whether the brick is to answer it.
enum class telegram_kind : unsigned char {
    reply_wanted = 0x00,
    no_reply = 0x80,
};

// Offset 3 of a telegram, and of the reply that answers it.
enum class command_code : unsigned char {
    play_tone = 0x03,
    set_output_state = 0x04,
    set_input_mode = 0x05,
    get_output_state = 0x06,
    reset_motor_position = 0x0A,
    battery_level = 0x0B,
    ls_get_status = 0x0E,
    ls_write = 0x0F,
    ls_read = 0x10,
};

// Offset 2 of every reply.
constexpr unsigned char reply_marker = 0x02;
