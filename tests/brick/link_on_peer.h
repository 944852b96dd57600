// SPDX-License-Identifier: GPL-3.0-or-later
// Test fixture: the link opened on a pseudo-terminal whose far end is a
// scripted peer, and the replies such a peer sends.
#pragma once

#include "exchange.h"
#include "scripted_peer.h"
#include "serial_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <thread>
#include <utility>

class link_on_peer : public ::testing::Test {
protected:
    void open_link(int timeout_ms = 200)
    {
        ASSERT_EQ(link.open(peer.path().c_str(), timeout_ms, 8, 19200, 0), 1);
    }
    void SetUp() override { open_link(); }
    void TearDown() override { link.close(); }
    // One exchange answered at once: the line is awake, so the next reply gets
    // the awake line's start bound rather than a waking line's.
    void wake_line();

    scripted_peer peer;
    serial_link link;
};

inline const scripted_peer::bytes battery_telegram = {0x02, 0x00, 0x00, 0x0B};

// A reply of `size` bytes in the brick's frame (prefix, 0x02, code, status 0),
// with the given bytes placed at their offsets.
inline scripted_peer::bytes reply_of(std::size_t size, unsigned char code,
                                     std::initializer_list<std::pair<int, unsigned char>> at = {})
{
    scripted_peer::bytes r(size, 0);
    r[0] = static_cast<unsigned char>(size - 2);
    r[2] = 0x02;
    r[3] = code;
    for (const auto& [offset, value] : at)
        r[static_cast<std::size_t>(offset)] = value;
    return r;
}

// a, then b, as one piece on the line.
inline scripted_peer::bytes joined(scripted_peer::bytes a, const scripted_peer::bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline scripted_peer::bytes battery_reply(unsigned char low, unsigned char high)
{
    return reply_of(7, 0x0B, {{5, low}, {6, high}});
}

inline scripted_peer::bytes status_reply(unsigned char status, unsigned char ready = 1)
{
    return reply_of(6, 0x0E, {{4, status}, {5, ready}});
}

inline scripted_peer::bytes ls_read_reply(unsigned char first_byte)
{
    return reply_of(22, 0x10, {{5, 1}, {6, first_byte}});
}

inline scripted_peer::bytes output_state_reply(std::initializer_list<std::pair<int, unsigned char>> at)
{
    return reply_of(27, 0x06, at);
}

// The first size bytes of a reply: the line lost the rest.
inline scripted_peer::bytes cut_to(scripted_peer::bytes reply, std::size_t size)
{
    reply.resize(size);
    return reply;
}

inline void link_on_peer::wake_line()
{
    peer.queue(battery_reply(0x30, 0x1E));
    ASSERT_TRUE(request(&link, battery_telegram.data(), static_cast<int>(battery_telegram.size()), 8).whole);
}
