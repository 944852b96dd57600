// SPDX-License-Identifier: GPL-3.0-or-later
// A peer on a pseudo-terminal that answers every request of a fixed size with
// a reply of a fixed size at once, doing nothing else: what an exchange costs
// the link and the pseudo-terminal alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

class instant_peer {
public:
    instant_peer(std::size_t request_size, std::size_t reply_size);
    ~instant_peer();
    instant_peer(const instant_peer&) = delete;
    instant_peer& operator=(const instant_peer&) = delete;

    // The device the link opens; empty when no pseudo-terminal could be made.
    const std::string& slave_path() const { return slave_path_; }

private:
    void serve();

    const std::size_t request_size_;
    const std::size_t reply_size_;
    int master_ = -1;
    int slave_ = -1; // kept open so the line never drops between clients
    std::string slave_path_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
