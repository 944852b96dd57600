// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange ring: a single-writer, single-reader queue of fixed records,
// so recording an exchange never allocates and never waits.
#include "sim_watch.h"

#include <algorithm>

namespace {

template <std::size_t N>
std::uint8_t copy_into(std::array<std::uint8_t, N>& to, std::span<const std::uint8_t> from)
{
    // Longer input is cut to the array's size: a span of 70 bytes into a 64-byte slot stores the
    // first 64 and returns 64, which still fits the one-byte size.
    const std::size_t n = std::min(from.size(), N);
    std::copy_n(from.begin(), n, to.begin());
    return static_cast<std::uint8_t>(n);
}

} // namespace

// The spans point into the slot itself, so a view holds only until the reader moves read_ past it.
sim_exchange sim_watch::record_slot::view() const
{
    sim_exchange e;
    e.number = number;
    e.received = received;
    e.replied = replied;
    e.telegram = {telegram.data(), telegram_size};
    e.reply = {reply.data(), reply_size};
    e.sent = {sent.data(), sent_size};
    e.sent_count = sent_count;
    e.muted = muted;
    e.garbage = garbage;
    return e;
}

void sim_watch::record(const sim_exchange& e)
{
    const std::size_t at = written_.load(std::memory_order_relaxed);
    // Both counters only grow, so their difference is the fill: 1024 written and 0 read drops the
    // newcomer; after one read, record 1024 reuses slot 0.
    if (at - read_.load(std::memory_order_acquire) >= exchanges_kept) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    record_slot& r = (*ring_)[at % exchanges_kept];
    r.number = e.number;
    r.received = e.received;
    r.replied = e.replied;
    r.telegram_size = copy_into(r.telegram, e.telegram);
    r.reply_size = copy_into(r.reply, e.reply);
    r.sent_size = copy_into(r.sent, e.sent);
    r.sent_count = e.sent_count;
    r.muted = e.muted;
    r.garbage = e.garbage;
    // Stored last with release, so a reader that sees the new count also sees the filled slot.
    written_.store(at + 1, std::memory_order_release);
}
