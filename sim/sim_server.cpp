// The pseudo-terminal side of the simulated brick: reads telegrams off the
// master, answers them when their delay is up, hangs up when told to.
#include "sim_server.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Short, so stop() never waits long for the thread.
constexpr std::chrono::milliseconds poll_period{20};
// How long a hang-up waits for the client to read the last replies.
constexpr std::chrono::milliseconds drain_limit{2000};
// Bytes written to the master reach the slave's queue a moment later.
constexpr std::chrono::milliseconds settle_time{100};

struct outgoing {
    clock_type::time_point due;
    sim_brick::bytes bytes;
};

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

struct sim_server::impl {
    explicit impl(sim_options options) : brick(std::move(options)) {}

    bool open_pty();
    void serve();
    void read_telegrams(std::deque<outgoing>& out);
    void write_due(std::deque<outgoing>& out);
    int poll_timeout_ms(const std::deque<outgoing>& out) const;
    bool replies_unread() const;

    sim_brick brick;
    int master = -1;
    // Held open for the server's whole life, so the master never sees the
    // line drop when a client closes the device and opens it again.
    int slave = -1;
    std::string slave_path;
    std::atomic<bool> stopping{false};
    std::thread thread;
    clock_type::time_point last_write{}; // serving thread only
};

bool sim_server::impl::open_pty()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
        return false;
    slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0)
        return false;
    // Raw before any client opens it, so nothing written early is echoed back.
    termios t{};
    if (::tcgetattr(slave, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    if (::tcsetattr(slave, TCSANOW, &t) != 0)
        return false;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    slave_path = name;
    return true;
}

int sim_server::impl::poll_timeout_ms(const std::deque<outgoing>& out) const
{
    auto wait = poll_period;
    if (!out.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(out.front().due - clock_type::now());
        wait = std::clamp(left, std::chrono::milliseconds(0), poll_period);
    }
    return static_cast<int>(wait.count());
}

void sim_server::impl::read_telegrams(std::deque<outgoing>& out)
{
    std::uint8_t buffer[256];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0)
        return;
    sim_brick::bytes reply = brick.feed(buffer, static_cast<std::size_t>(n));
    if (!reply.empty())
        out.push_back({clock_type::now() + std::chrono::milliseconds(brick.reply_delay_ms()), std::move(reply)});
}

void sim_server::impl::write_due(std::deque<outgoing>& out)
{
    while (!out.empty() && out.front().due <= clock_type::now()) {
        sim_brick::bytes& b = out.front().bytes;
        const ssize_t n = ::write(master, b.data(), b.size());
        if (n < 0)
            return; // full for now (or gone); the next round tries again
        b.erase(b.begin(), b.begin() + n);
        last_write = clock_type::now();
        if (b.empty())
            out.pop_front();
    }
}

bool sim_server::impl::replies_unread() const
{
    int queued = 0;
    return ::ioctl(slave, TIOCINQ, &queued) == 0 && queued > 0;
}

void sim_server::impl::serve()
{
    std::deque<outgoing> out;
    std::optional<clock_type::time_point> hang_up_at;
    while (!stopping.load()) {
        if (brick.hung_up() && out.empty()) {
            // Hanging up throws away what the client has not read yet: let it
            // have the last replies first, unless it never reads them.
            if (!hang_up_at)
                hang_up_at = clock_type::now() + drain_limit;
            const bool settled = clock_type::now() - last_write >= settle_time;
            if ((settled && !replies_unread()) || clock_type::now() > *hang_up_at) {
                close_fd(master);
                close_fd(slave);
                return;
            }
        }
        pollfd p{master, POLLIN, 0};
        const int ready = ::poll(&p, 1, poll_timeout_ms(out));
        if (ready > 0 && (p.revents & POLLIN))
            read_telegrams(out);
        else if (ready > 0)
            std::this_thread::sleep_for(poll_period); // a hang-up we did not cause: do not spin
        write_due(out);
    }
}

sim_server::sim_server(sim_options options) : d_(std::make_unique<impl>(std::move(options)))
{
    if (!d_->open_pty()) {
        close_fd(d_->master);
        close_fd(d_->slave);
        d_->slave_path.clear();
        return;
    }
    d_->thread = std::thread([this] { d_->serve(); });
}

sim_server::~sim_server()
{
    stop();
}

const std::string& sim_server::slave_path() const
{
    return d_->slave_path;
}

sim_brick& sim_server::brick()
{
    return d_->brick;
}

void sim_server::stop()
{
    d_->stopping.store(true);
    if (d_->thread.joinable())
        d_->thread.join();
    close_fd(d_->master);
    close_fd(d_->slave);
}
