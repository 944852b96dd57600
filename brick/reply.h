// SPDX-License-Identifier: GPL-3.0-or-later
// What the link read for one telegram's reply, as one value: the bytes that
// read received and whether they were the whole frame their length announced.
// Nothing an earlier reply left is in it, so decoding it can show no older bytes.
#pragma once

#include "telegram_codes.h"

#include <array>
#include <cstdint>

// The first bytes of a reply's frame: its two length bytes, 0x02 and the
// command code it answers.
using reply_frame_start = std::array<unsigned char, 4>;

// How a reply of size bytes in all to code begins.
constexpr reply_frame_start frame_start_of(int size, command_code code)
{
    const int length = size - static_cast<int>(length_prefix_size);
    return {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8), reply_marker,
            static_cast<unsigned char>(code)};
}

struct reply {
    // The bytes received, zero after them.
    std::array<unsigned char, largest_reply_size> bytes{};
    std::uint32_t count = 0;
    // Exactly the frame the two length bytes announce.
    bool whole = false;

    // The count bytes a read received (at most the size of bytes).
    static reply received(const unsigned char* data, std::uint32_t count);

    // Came whole, reaches offset size - 1 (the command code at least), is
    // marked as a reply and answers code. A reply that is missing or cut short
    // holds nothing, and neither does one to another telegram.
    bool holds(int size, command_code code) const;

    // The byte at offset; 0 past the bytes received.
    unsigned char at(int offset) const;
    // Two's-complement numbers from offset on, low byte first.
    int signed8_at(int offset) const;
    int signed16_at(int offset) const;
    int signed32_at(int offset) const;
};
