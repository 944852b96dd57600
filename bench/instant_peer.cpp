// SPDX-License-Identifier: GPL-3.0-or-later
// The instant peer: reads requests off the master side and writes each reply
// back in one call.
#include "instant_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

instant_peer::instant_peer(std::size_t request_size, std::size_t reply_size)
    : request_size_(request_size), reply_size_(reply_size)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    char name[128];
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0
        || ::ptsname_r(master_, name, sizeof name) != 0)
        return;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    termios t{};
    if (slave_ < 0 || ::tcgetattr(slave_, &t) != 0)
        return;
    ::cfmakeraw(&t);
    if (::tcsetattr(slave_, TCSANOW, &t) != 0)
        return;
    slave_path_ = name;
    thread_ = std::thread([this] { serve(); });
}

instant_peer::~instant_peer()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    for (int fd : {master_, slave_})
        if (fd >= 0)
            ::close(fd);
}

void instant_peer::serve()
{
    // A frame like the brick's: the length of the rest, then filler.
    std::vector<unsigned char> reply(reply_size_, 0x02);
    if (reply_size_ >= 2) {
        reply[0] = static_cast<unsigned char>(reply_size_ - 2);
        reply[1] = 0x00;
    }
    std::vector<unsigned char> buffer(256);
    std::size_t pending = 0;
    while (!stopping_) {
        pollfd p{master_, POLLIN, 0};
        // Short, so the destructor never waits long.
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(master_, buffer.data(), buffer.size());
        if (n <= 0)
            continue;
        pending += static_cast<std::size_t>(n);
        for (; pending >= request_size_; pending -= request_size_)
            if (::write(master_, reply.data(), reply.size()) < 0)
                return;
    }
}
