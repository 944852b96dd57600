// SPDX-License-Identifier: GPL-3.0-or-later
// A pseudo-terminal whose far end answers the link with bytes a test chose:
// each telegram that wants a reply takes the next queued answer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class scripted_peer {
public:
    using bytes = std::vector<unsigned char>;

    // An empty reply is no reply: the telegram goes unanswered.
    struct answer {
        bytes reply;
        int delay_ms = 0;    // before the first byte
        int byte_gap_ms = 0; // between two bytes
        std::vector<std::size_t> breaks{}; // the reply pauses before these offsets
        int break_ms = 0;
        bool then_hang_up = false; // the line hangs up after the reply
    };

    scripted_peer();
    ~scripted_peer();
    scripted_peer(const scripted_peer&) = delete;
    scripted_peer& operator=(const scripted_peer&) = delete;

    // The device path the link opens.
    const std::string& path() const { return path_; }
    // A descriptor of the same terminal, to look at its settings.
    int terminal_fd() const { return slave_; }

    void queue(answer a);
    void queue(bytes reply) { queue(answer{std::move(reply)}); }
    // Sends bytes at once, unasked.
    void send(const bytes& b);
    // Closes the far end: the line hangs up.
    void hang_up();

    // Every telegram received, length prefix included.
    std::vector<bytes> transcript() const;
    // The transcript once it holds n telegrams (or after a few seconds).
    std::vector<bytes> transcript_of(std::size_t n) const;
    int answers_sent() const { return answers_sent_; }
    // Waits (up to a few seconds) until n answers have gone out.
    bool wait_for_answers(int n) const;

private:
    void serve();
    void close_master();
    void take(const unsigned char* data, std::size_t count);
    void send_answer(const answer& a);

    std::atomic<int> master_{-1};
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answers_sent_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<answer> answers_;
    std::vector<bytes> transcript_;
    bytes pending_;
    std::thread thread_;
};
