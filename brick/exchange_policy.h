// SPDX-License-Identifier: GPL-3.0-or-later
// How the link waits for the replies of one request, in plain sight: what the
// requester asked for, and what the link learnt while serving it. The link
// worker hands each request's policy to the link for as long as it serves it;
// nothing else changes what a read does.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

struct exchange_policy {
    using clock = std::chrono::steady_clock;
    // Any connection: the request goes to whatever line is open.
    static constexpr std::uint64_t any_connection = 0;

    // Once one reply is missing or cut short, the request's later reads end
    // at once as missing (its writes still go out): a handler that makes
    // several exchanges waits for one missing reply, not for each.
    bool give_up_after_silence = false;
    // Replies are waited for until then at most, in all; later ones not at
    // all. A waking line's wait moves it back: the bound is for an awake line.
    clock::time_point deadline = clock::time_point::max();
    // The connection the request belongs to (serial_link::connection()): on
    // any later one it sends and reads nothing, as on a closed link.
    std::uint64_t connection = any_connection;
    // While it reads true, waits for replies end at once, or within a wait
    // slice of one under way, as missing: a stop is waiting for the line.
    const std::atomic<bool>* give_way = nullptr;

    // Learnt while served: a reply was missing or cut short.
    bool silent = false;
    // How long replies on a waking line were waited for, in all.
    clock::duration waking_waited{};

    // Given up once silent, with no budget.
    static exchange_policy silent_ends_it()
    {
        exchange_policy p;
        p.give_up_after_silence = true;
        return p;
    }
    // The bound has run out, or a silence was heard where it ends the rest.
    bool given_up(clock::time_point now) const
    {
        return (give_up_after_silence && silent) || now >= deadline;
    }
    bool bounded() const { return deadline != clock::time_point::max(); }
    bool asked_to_give_way() const { return give_way && give_way->load(); }
};
