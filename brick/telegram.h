// SPDX-License-Identifier: GPL-3.0-or-later
// A telegram as the devices build it: kind, command code and parameters,
// behind two length bytes the builder keeps equal to what follows them.
#pragma once

#include "telegram_codes.h"

#include <array>

class telegram {
public:
    // What the link sends at once.
    static constexpr int largest = largest_telegram_size;

    telegram(telegram_kind kind, command_code code);

    // The low byte of value.
    telegram& put8(int value);
    // The low 16 or 32 bits of value, low byte first.
    telegram& put16(int value);
    telegram& put32(int value);

    const unsigned char* data() const { return bytes_.data(); }
    // 0 once a byte did not fit: the link sends nothing of such a telegram.
    int size() const { return overflowed_ ? 0 : size_; }

private:
    std::array<unsigned char, largest> bytes_{};
    int size_ = length_prefix_size;
    bool overflowed_ = false;
};
