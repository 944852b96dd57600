// SPDX-License-Identifier: GPL-3.0-or-later
// The telegram builder: every byte put goes behind the others, and the
// length prefix grows with it.
#include "telegram.h"

telegram::telegram(telegram_kind kind, command_code code)
{
    put8(static_cast<unsigned char>(kind));
    put8(static_cast<unsigned char>(code));
}

telegram& telegram::put8(int value)
{
    if (size_ == largest) {
        overflowed_ = true;
        return *this;
    }
    bytes_[static_cast<std::size_t>(size_++)] = static_cast<unsigned char>(value);
    const int length = size_ - static_cast<int>(length_prefix_size);
    bytes_[0] = static_cast<unsigned char>(length);
    bytes_[1] = static_cast<unsigned char>(length >> 8);
    return *this;
}

telegram& telegram::put16(int value)
{
    return put8(value).put8(value >> 8);
}

telegram& telegram::put32(int value)
{
    return put16(value).put16(value >> 16);
}
