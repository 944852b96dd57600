// SPDX-License-Identifier: GPL-3.0-or-later
// The one serial link of the process: carries telegrams to the brick and
// copies each reply into reply_buffer. Of what the bytes mean it reads only
// the frame: the length at the start of every reply, and of a telegram
// whether it wants a reply and its command code, so each reply is matched to
// its telegram by the link's numbers. One thread uses it at a time: in the
// program the link worker; only its connection and its counts (atomics) may
// be read from anywhere.
#pragma once

#include "exchange_policy.h"
#include "line_wake.h"
#include "reply.h"
#include "reply_buffer.h"
#include "serial_port.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>

class serial_link {
public:
    // A reply that has not begun within this counts as missing. An awake line
    // answers within tens of milliseconds, also a wireless serial link, so
    // waiting longer only keeps the caller (a run nearing its limit) waiting.
    // After a quiet line the first reply may begin later (line_wake).
    static constexpr std::chrono::milliseconds reply_start_timeout = line_wake::reply_start_timeout;
    static constexpr std::chrono::milliseconds quiet_line = line_wake::quiet_line;
    static constexpr std::chrono::milliseconds waking_reply_start_timeout = line_wake::waking_reply_start_timeout;

    serial_port::handle_type handle = 0;
    unsigned char transmit_area[largest_telegram_size] = {};
    std::uint32_t byte_count = 0;
    serial_port::timeouts timeouts;
    serial_port::line_settings line_settings;

    int open(const char* port_name);
    int open(const char* port_name, int timeout_ms, std::uint8_t data_bits, int baud_rate, std::uint8_t parity);
    int write(const unsigned char* bytes, int count);
    // Up to count bytes, ending on the read timeouts.
    unsigned char* read(int count);
    // As read, but ends with the frame its two length bytes announce (or at
    // count); missing when nothing has come within reply_start_timeout, or
    // while the line wakes, within waking_reply_start_timeout of the telegram
    // that woke it. The reply comes back as a value; reply_buffer gets its
    // copy as from read.
    reply read_reply(int count);
    // As read_reply, for a reply that comes right behind another reply, with
    // no chance to drop input between them: bytes before a frame that begins
    // with start are skipped, so noise behind the other reply cannot shift it.
    reply read_reply_starting(int count, const reply_frame_start& start);
    int close();

    bool is_open() const;
    // Why the last open failed; reason none after a successful one.
    const serial_port::open_failure& last_open_failure() const { return last_open_failure_; }
    // The line hung up or the device went away. Every write and read fails at
    // once from then on, until the next successful open.
    bool lost() const { return lost_; }
    // Open and not lost: telegrams can still go out and replies come in.
    bool usable() const;
    // The idle watch: sends and reads nothing. Records a hang-up. True while
    // the link is not lost.
    bool watch();
    // How many telegrams the link has written since the process began: the
    // number of the last one written.
    std::uint64_t telegrams_written() const { return telegrams_written_; }
    // The number of the newest telegram a whole reply is known to answer. The
    // brick carries out telegrams in order, so a whole reply to a telegram
    // written after another proves that the other reached it; a reply read
    // while a given-up one might still come proves nothing.
    std::uint64_t answered_through() const { return answered_through_; }
    // The number of the newest telegram whose reply did not even begin within
    // its bound: the brick, or the line, had stopped answering by then. A
    // wait cut short on purpose counts for nothing.
    std::uint64_t unanswered_through() const { return unanswered_through_; }
    // Drops input a late reply left waiting, so it cannot shift the next
    // reply. Replies given up on that may still come are waited for first, as
    // long as they may still begin, so none is read as a later telegram's.
    void discard_input();
    // Which connection the link is on: counts the successful opens.
    std::uint64_t connection() const { return opens_; }
    // Usable, and on the connection the policy followed belongs to, if any.
    bool usable_here() const;

    // The policy of the request being served: what it asked for bounds the
    // reads from now on, and what they learn goes into it. None: every read
    // waits as long as the line allows. Kept until the next follow.
    void follow(exchange_policy* policy) { policy_ = policy; }
    exchange_policy* followed() const { return policy_; }
    // A policy followed for one scope, the one before it followed again after.
    class following {
    public:
        following(serial_link& link, exchange_policy& policy) : link_(link), before_(link.followed())
        {
            link.follow(&policy);
        }
        ~following() { link_.follow(before_); }
        following(const following&) = delete;
        following& operator=(const following&) = delete;

    private:
        serial_link& link_;
        exchange_policy* const before_;
    };
    // The policy followed gives up on the rest of its replies, as after a
    // missing one: for a device that waited out its own bound.
    void heard_silence();
    // How long the link has waited, in all, for replies on a waking line.
    std::chrono::steady_clock::duration waking_waited() const { return waking_waited_; }
    // How often a wait looks whether it was asked to give way.
    static constexpr std::chrono::milliseconds wait_slice{10};

private:
    std::uint32_t begin_read(int count);
    std::uint32_t total_ms(std::uint32_t count) const;
    reply read_whole_reply(int count, const reply_frame_start* start);
    serial_port::io_status read_frame(std::uint32_t count, const reply_frame_start* start, std::uint32_t* received);
    serial_port::io_status find_frame_start(const reply_frame_start& start, std::uint32_t head,
                                            std::chrono::steady_clock::time_point until, std::uint32_t* received);
    void take_reply(serial_port::io_status status, std::uint32_t received);
    // The policy followed has given up on the rest of its replies.
    bool given_up_here() const;
    // A read on the port; what it took counts as traffic on the line.
    serial_port::io_status read_port(const serial_port::read_limits& limits, unsigned char* data,
                                     std::uint32_t count, std::uint32_t* received);
    std::uint32_t reply_start_bound_ms() const;
    // How long the policy followed still waits for a reply to begin.
    std::uint32_t start_bound_here() const;
    // A waking line's wait, which a policy's bound does not count: moves its
    // deadline back and adds it to the waking waits.
    void excuse_wait(std::chrono::steady_clock::duration waited);
    // The policy followed asks its waits to give way.
    bool asked_to_stop_waiting() const;
    // The policy followed may ask its waits to give way.
    bool may_be_asked_to_give_way() const;
    // A read of up to count bytes whose first byte may take first_byte_ms:
    // that wait is cut into slices while it may be asked to give way.
    serial_port::io_status read_first_bytes(const serial_port::read_limits& limits, unsigned char* data,
                                            std::uint32_t count, std::uint32_t* received);
    // The telegram the next reply answers; its reply read (whole or not) or given up.
    struct awaited_reply {
        std::uint64_t telegram = 0;
        unsigned char code = 0;
    };
    awaited_reply next_awaited();
    void note_reply_read(const awaited_reply& answering, const reply& got);
    void note_reply_given_up();
    // Reads and drops the replies given up on, frame by frame, while one may still begin.
    void drain_given_up_replies();

    exchange_policy* policy_ = nullptr;
    std::chrono::steady_clock::duration waking_waited_{};
    std::atomic<bool> open_{false};
    serial_port::open_failure last_open_failure_;
    std::atomic<bool> lost_{false};
    std::atomic<std::uint64_t> telegrams_written_{0};
    std::atomic<std::uint64_t> answered_through_{0};
    std::atomic<std::uint64_t> unanswered_through_{0};
    // Telegrams written that want a reply not read yet, oldest first.
    std::deque<awaited_reply> awaited_;
    // Replies given up on that may still come, and until when the last may begin.
    int given_up_ = 0;
    std::chrono::steady_clock::time_point given_up_until_{};
    std::atomic<std::uint64_t> opens_{0};
    // When the line is awake, by what it carried since the open.
    line_wake wake_;
};
