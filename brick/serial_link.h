// SPDX-License-Identifier: GPL-3.0-or-later
// The one serial link of the process: carries telegrams to the brick and
// copies each reply into reply_buffer. It knows nothing of what the bytes mean
// beyond the length at the start of every reply.
#pragma once

#include "line_wake.h"
#include "reply.h"
#include "reply_buffer.h"
#include "serial_port.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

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
    unsigned char transmit_area[64] = {};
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
    // The idle watch: sends and reads nothing and never waits for an exchange
    // (while one is under way it answers what is known). Records a hang-up.
    // True while the link is not lost.
    bool watch();
    // Whether the last read was a read_reply that got the whole frame its
    // length announced, as that reply's value said. Read it under the lock.
    bool reply_was_whole() const { return reply_whole_; }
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
    // How long this thread has waited, in all, for replies on a waking line.
    static std::chrono::steady_clock::duration waking_wait_on_this_thread();

    // Re-entrant: a device operation holds it over write, read and decoding.
    std::recursive_mutex& lock() { return mutex_; }

    // While one lives on a thread: once a read_reply of that thread on this
    // link finds no whole reply (none at all, or one cut short), its later
    // read_reply calls in the scope end at once as missing. Writes still go
    // out; other threads are not touched. A window handler that makes several
    // exchanges then waits for one missing reply, not for each.
    //
    // With a budget, the scope also gives up once it has lasted that long: a
    // reply still awaited then is waited for only until the budget runs out,
    // and later ones not at all. A window click bounds its whole wait so,
    // however slowly or busily the brick answers.
    class give_up_when_silent {
    public:
        explicit give_up_when_silent(serial_link& link);
        give_up_when_silent(serial_link& link, std::chrono::milliseconds budget);
        ~give_up_when_silent();
        give_up_when_silent(const give_up_when_silent&) = delete;
        give_up_when_silent& operator=(const give_up_when_silent&) = delete;

    private:
        friend class serial_link;
        serial_link& link_;
        give_up_when_silent* outer_;
        bool silent_ = false;
        std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    };
    // Which connection the link is on: counts the successful opens.
    std::uint64_t connection() const { return opens_; }

    // While one lives on a thread, that thread's writes and reads on this link
    // fail at once, as on a closed link, once the link is no longer on the
    // given connection: a drive run ends with the connection it was started
    // on and sends nothing on a later one.
    class keep_to_connection {
    public:
        keep_to_connection(serial_link& link, std::uint64_t connection);
        ~keep_to_connection();
        keep_to_connection(const keep_to_connection&) = delete;
        keep_to_connection& operator=(const keep_to_connection&) = delete;

    private:
        friend class serial_link;
        serial_link& link_;
        std::uint64_t connection_;
        keep_to_connection* outer_;
    };
    // Usable, and on the connection this thread is kept to, if any.
    bool usable_here() const;

    // This thread's scopes on this link give up on the rest of their replies,
    // as after a missing one: for a device that waited out its own bound.
    void heard_silence_on_this_thread();

    // While one lives on a thread: once asked is true, that thread's reads on
    // this link end as missing, at once or within wait_slice of a wait under
    // way. Writes still go out: a drive run asked to end writes its stop at
    // once instead of after the rest of its pass.
    class stop_waiting_when {
    public:
        stop_waiting_when(serial_link& link, const std::atomic<bool>& asked);
        ~stop_waiting_when();
        stop_waiting_when(const stop_waiting_when&) = delete;
        stop_waiting_when& operator=(const stop_waiting_when&) = delete;

    private:
        friend class serial_link;
        serial_link& link_;
        const std::atomic<bool>& asked_;
        stop_waiting_when* outer_;
    };
    // How often a wait looks whether its thread was asked to stop waiting.
    static constexpr std::chrono::milliseconds wait_slice{10};

private:
    std::uint32_t begin_read(int count);
    std::uint32_t total_ms(std::uint32_t count) const;
    reply read_whole_reply(int count, const reply_frame_start* start);
    serial_port::io_status read_frame(std::uint32_t count, const reply_frame_start* start, std::uint32_t* received);
    serial_port::io_status find_frame_start(const reply_frame_start& start, std::uint32_t head,
                                            std::chrono::steady_clock::time_point until, std::uint32_t* received);
    void take_reply(serial_port::io_status status, std::uint32_t received);
    // Calls f with each of this thread's give_up_when_silent scopes on this link.
    template <class F>
    void for_each_scope_here(F f) const;
    bool silenced_on_this_thread() const;
    // A read on the port; what it took counts as traffic on the line.
    serial_port::io_status read_port(const serial_port::read_limits& limits, unsigned char* data,
                                     std::uint32_t count, std::uint32_t* received);
    std::uint32_t reply_start_bound_ms() const;
    // How long this thread's scopes on this link still wait for a reply to begin.
    std::uint32_t start_bound_on_this_thread() const;
    // A waking line's wait, which this thread's budgets do not count: moves
    // their deadlines back and adds it to the thread's waking wait.
    void excuse_wait_on_this_thread(std::chrono::steady_clock::duration waited);
    // This thread was asked to stop waiting on this link.
    bool asked_to_stop_waiting() const;
    // A read of up to count bytes whose first byte may take first_byte_ms:
    // that wait is cut into slices while the thread may be asked to stop waiting.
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

    mutable std::recursive_mutex mutex_;
    serial_port::open_failure last_open_failure_;
    std::atomic<bool> lost_{false};
    bool reply_whole_ = false;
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
