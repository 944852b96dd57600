// SPDX-License-Identifier: GPL-3.0-or-later
// Telegram framing: two length bytes (high byte 0, at least kind and
// command, at most 64 bytes in all), then a known kind byte.
#include "frame_splitter.h"

#include "sim_codes.h"

namespace {

bool known_kind(std::uint8_t kind)
{
    const std::uint8_t base = kind & ~sim_codes::no_reply_bit;
    return base == sim_codes::kind_direct_reply || base == sim_codes::kind_system_reply;
}

} // namespace

void frame_splitter::push(const std::uint8_t* data, std::size_t count, clock::time_point now)
{
    if (count == 0)
        return;
    if (now - last_byte_ > stale_after)
        pending_.clear();
    pending_.insert(pending_.end(), data, data + count);
    last_byte_ = now;
}

bool frame_splitter::plausible_start() const
{
    if (pending_.size() >= 2) {
        const std::size_t rest = pending_[0] | (pending_[1] << 8);
        if (rest < 2 || rest > sim_codes::max_telegram - 2)
            return false;
    }
    return pending_.size() < 3 || known_kind(pending_[2]);
}

std::optional<frame_splitter::bytes> frame_splitter::next()
{
    // Skip one byte at a time: a frame start hides behind any amount of noise.
    while (!pending_.empty() && !plausible_start())
        pending_.erase(pending_.begin());
    if (pending_.size() < 2)
        return std::nullopt;
    const std::size_t total = 2 + (pending_[0] | (pending_[1] << 8));
    if (pending_.size() < total)
        return std::nullopt;
    bytes telegram(pending_.begin(), pending_.begin() + total);
    pending_.erase(pending_.begin(), pending_.begin() + total);
    return telegram;
}
