// SPDX-License-Identifier: GPL-3.0-or-later
// Building reply frames, reading numbers out of them and showing telegrams as hex text.
#include "sim_codes.h"

#include <algorithm>
#include <cstdio>

namespace sim_codes {

bytes reply(std::uint8_t command, std::uint8_t status, const bytes& data)
{
    // The length prefix leaves out its own two bytes: 4 data bytes make rest 7, a frame of 9 bytes
    // and a prefix of 07 00.
    const std::size_t rest = 3 + data.size();
    bytes out(2 + rest);
    out[0] = static_cast<std::uint8_t>(rest & 0xFF);
    out[1] = static_cast<std::uint8_t>(rest >> 8);
    out[2] = kind_reply;
    out[3] = command;
    out[4] = status;
    std::copy(data.begin(), data.end(), out.begin() + 5);
    return out;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at)
{
    // The caller must make sure that four bytes exist from at. The top byte is widened to unsigned
    // before the shift, so a set high bit does not land in an int's sign.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

std::string hex_text(const bytes& b)
{
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", b[i]);
        out += pair;
    }
    return out;
}

} // namespace sim_codes
