// SPDX-License-Identifier: GPL-3.0-or-later
// The client's end of the simulated brick's line, with plain POSIX calls:
// open the device raw, write telegrams, read replies with a time bound.
#pragma once

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

class pty_client {
public:
    using bytes = std::vector<std::uint8_t>;

    explicit pty_client(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        termios t{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~pty_client() { close(); }
    pty_client(const pty_client&) = delete;
    pty_client& operator=(const pty_client&) = delete;

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    bool send(const bytes& b) { return ::write(fd_, b.data(), b.size()) == static_cast<ssize_t>(b.size()); }

    // Up to count bytes, whatever has come when the time is up.
    bytes receive(std::size_t count, std::chrono::milliseconds within = std::chrono::milliseconds(2000))
    {
        bytes got;
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            std::uint8_t buffer[64];
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0) {
                line_failed_ = true;
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    // True once a read found the line gone.
    bool line_failed() const { return line_failed_; }

private:
    int fd_;
    bool line_failed_ = false;
};
