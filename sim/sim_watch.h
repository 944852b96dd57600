// SPDX-License-Identifier: GPL-3.0-or-later
// What a viewer sees of a served brick: the newest snapshot of its world and
// every exchange since the viewer last looked. The serving side fills both
// without ever waiting; the one viewer thread reads them without a lock, so
// looking can never hold up a reply.
#pragma once

#include "sim_exchange.h"
#include "sim_snapshot.h"
#include "snapshot_slot.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class sim_watch {
public:
    // Exchanges kept for a viewer that has not looked yet; beyond this the
    // newest are dropped (and counted) rather than making the server wait.
    static constexpr std::size_t exchanges_kept = 1024;

    // Viewer side, one thread.
    // True when a newer snapshot came since the last call; snapshot() then shows it.
    bool take_snapshot() { return snapshots_.take(); }
    const sim_snapshot& snapshot() const { return snapshots_.taken(); }
    // Calls f(const sim_exchange&) for each exchange recorded since the last call, oldest first.
    template <class F>
    std::size_t take_exchanges(F&& f);
    std::uint64_t exchanges_dropped() const { return dropped_.load(std::memory_order_relaxed); }

    // Serving side: one writer at a time (the brick's lock orders them).
    sim_snapshot& snapshot_to_fill() { return snapshots_.to_fill(); }
    void publish_snapshot() { snapshots_.publish(); }
    void record(const sim_exchange& e);

private:
    struct record_slot {
        std::uint64_t number = 0;
        sim_exchange::clock::time_point received{}, replied{};
        std::array<std::uint8_t, 64> telegram{}, reply{}, sent{};
        std::uint8_t telegram_size = 0, reply_size = 0, sent_size = 0;
        std::size_t sent_count = 0;
        bool muted = false, garbage = false;

        sim_exchange view() const;
    };

    snapshot_slot<sim_snapshot> snapshots_;
    std::unique_ptr<std::array<record_slot, exchanges_kept>> ring_ =
        std::make_unique<std::array<record_slot, exchanges_kept>>();
    std::atomic<std::size_t> written_{0}; // records ever written
    std::atomic<std::size_t> read_{0};    // records ever read
    std::atomic<std::uint64_t> dropped_{0};
};

template <class F>
std::size_t sim_watch::take_exchanges(F&& f)
{
    const std::size_t end = written_.load(std::memory_order_acquire);
    std::size_t at = read_.load(std::memory_order_relaxed);
    const std::size_t count = end - at;
    for (; at != end; ++at) {
        f((*ring_)[at % exchanges_kept].view());
        read_.store(at + 1, std::memory_order_release);
    }
    return count;
}
