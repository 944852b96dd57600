// SPDX-License-Identifier: GPL-3.0-or-later
// The reply value: what one read received, and the fixed-offset numbers a
// device decodes from it.
#include "reply.h"

#include <algorithm>

// Turns the bytes of one read into a value and decodes numbers from it. The copy is capped at the
// array's size, and the announced length is looked at only once its bytes have come. The
// multi-byte readers go through at, so offsets outside the received bytes count as 0.
reply reply::received(const unsigned char* data, std::uint32_t count)
{
    reply r;
    r.count = std::min<std::uint32_t>(count, r.bytes.size());
    std::copy(data, data + r.count, r.bytes.begin());
    r.whole = r.count >= length_prefix_size && r.count == announced_frame_size(data);
    return r;
}

bool reply::holds(int size, command_code code) const
{
    constexpr int command_offset = 3;
    return whole && count >= static_cast<std::uint32_t>(std::max(size, command_offset + 1))
           && bytes[2] == reply_marker && bytes[command_offset] == static_cast<unsigned char>(code);
}

unsigned char reply::at(int offset) const
{
    return offset >= 0 && static_cast<std::uint32_t>(offset) < count ? bytes[static_cast<std::size_t>(offset)] : 0;
}

int reply::signed8_at(int offset) const
{
    return static_cast<signed char>(at(offset));
}

int reply::signed16_at(int offset) const
{
    // Only the high byte carries the sign: FE FF gives 254 + 256 * -1 = -2.
    return at(offset) + 256 * signed8_at(offset + 1);
}

int reply::signed32_at(int offset) const
{
    // The top byte is widened first, as 128 or more shifted by 24 exceeds a signed int.
    const std::uint32_t v = at(offset) | (at(offset + 1) << 8) | (at(offset + 2) << 16)
                            | (std::uint32_t{at(offset + 3)} << 24);
    return static_cast<int>(v);
}
