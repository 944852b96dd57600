// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted far end of a pseudo-terminal, served on its own thread.
#include "scripted_peer.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <unistd.h>

// Plays the far end of a serial line: it records the telegrams that arrive and answers them from a
// queue. The serving thread reads the master end, take cuts the bytes into telegrams, and
// send_answer plays back the queued reply with its delays and breaks. Tests queue answers before
// they send the telegram that should get them. mutex_ guards the queue, the transcript and the
// answer count, and changed_ wakes tests waiting on the last two.
scripted_peer::scripted_peer()
{
    int master = -1;
    if (openpty(&master, &slave_, nullptr, nullptr, nullptr) == -1)
        throw std::runtime_error("openpty failed");
    master_ = master;
    path_ = ttyname(slave_);
    thread_ = std::thread([this] { serve(); });
}

scripted_peer::~scripted_peer()
{
    hang_up();
    ::close(slave_);
}

void scripted_peer::hang_up()
{
    // The order matters: the flag ends the loop, the join waits for it, and only then is the
    // descriptor closed, so the thread never polls a closed one.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    close_master();
}

void scripted_peer::close_master()
{
    // Both the serving thread and hang_up can get here; the exchange hands the descriptor to just
    // one of them, so it is closed once.
    const int fd = master_.exchange(-1);
    if (fd != -1)
        ::close(fd);
}

void scripted_peer::queue(answer a)
{
    std::lock_guard guard(mutex_);
    answers_.push_back(std::move(a));
}

void scripted_peer::send(const bytes& b)
{
    if (!b.empty() && ::write(master_.load(), b.data(), b.size()) != static_cast<ssize_t>(b.size()))
        throw std::runtime_error("peer write failed");
}

std::vector<scripted_peer::bytes> scripted_peer::transcript() const
{
    std::lock_guard guard(mutex_);
    return transcript_;
}

std::vector<scripted_peer::bytes> scripted_peer::transcript_of(std::size_t n) const
{
    std::unique_lock guard(mutex_);
    // After five seconds this returns whatever has arrived, so callers must check the size.
    changed_.wait_for(guard, std::chrono::seconds(5), [&] { return transcript_.size() >= n; });
    return transcript_;
}

bool scripted_peer::wait_for_answers(int n) const
{
    std::unique_lock guard(mutex_);
    return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return answers_sent_ >= n; });
}

void scripted_peer::serve()
{
    unsigned char buffer[256];
    while (!stopping_) {
        pollfd p{master_.load(), POLLIN, 0};
        // The 20 ms timeout lets the loop notice stopping_ while the line is quiet.
        if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
        if (n > 0)
            take(buffer, static_cast<std::size_t>(n));
    }
}

// Splits the byte stream into telegrams by their length prefix.
void scripted_peer::take(const unsigned char* data, std::size_t count)
{
    // Bytes of an unfinished telegram stay in pending_ until a later read completes it.
    pending_.insert(pending_.end(), data, data + count);
    while (!stopping_ && pending_.size() >= 2) {
        // The prefix is low byte first and does not count itself: 06 00 means 2 + 6 = 8 bytes in
        // all.
        const std::size_t size = 2 + pending_[0] + 256 * pending_[1];
        if (pending_.size() < size)
            return;
        bytes telegram(pending_.begin(), pending_.begin() + static_cast<long>(size));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(size));

        answer a;
        bool answering = false;
        {
            std::lock_guard guard(mutex_);
            transcript_.push_back(telegram);
            changed_.notify_all();
            // Only a telegram whose third byte is 0x00 uses up an answer; one with 0x80 there is
            // just recorded. With the queue empty, the peer stays silent.
            if (telegram.size() > 2 && telegram[2] == 0x00 && !answers_.empty()) {
                a = std::move(answers_.front());
                answers_.pop_front();
                answering = true;
            }
        }
        // Sent after the lock is released, because send_answer sleeps and takes mutex_ itself.
        if (answering)
            send_answer(a);
    }
}

// The reply in pieces: one byte at a time with byte_gap_ms, else cut at the breaks.
void scripted_peer::send_answer(const answer& a)
{
    const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    pause(a.delay_ms);
    std::size_t from = 0;
    // Seven bytes with a break at 4 go out as bytes 0 to 3, a pause of break_ms, then bytes 4 to
    // 6. An empty reply sends nothing.
    for (std::size_t to = 1; to <= a.reply.size(); ++to) {
        const bool last = to == a.reply.size();
        const bool at_break = std::find(a.breaks.begin(), a.breaks.end(), to) != a.breaks.end();
        if (!last && a.byte_gap_ms == 0 && !at_break)
            continue;
        send(bytes(a.reply.begin() + static_cast<long>(from), a.reply.begin() + static_cast<long>(to)));
        from = to;
        if (!last)
            pause(a.byte_gap_ms != 0 ? a.byte_gap_ms : a.break_ms);
    }
    if (a.then_hang_up) {
        stopping_ = true;
        close_master();
    }
    {
        // Counted after the last byte is written, and for an empty reply too, so wait_for_answers
        // also covers silent answers.
        std::lock_guard guard(mutex_);
        ++answers_sent_;
    }
    changed_.notify_all();
}
