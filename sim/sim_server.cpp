// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-terminal side of the simulated brick: reads telegrams off the
// master, lets them arrive and answers them at the pace of the line, hangs up
// and comes back when told to, and hands a viewer snapshots. Everything that
// touches the line runs on the serving thread; other threads post requests.
#include "sim_server.h"

#include "link_timing.h"
#include "serial_port.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <optional>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Short, so a change of faults or stop() never waits long for the thread.
constexpr std::chrono::milliseconds poll_period{20};
// How long a hang-up fault waits for the client to read the last replies.
constexpr std::chrono::milliseconds drain_limit{2000};
// Bytes written to the master reach the slave's queue a moment later.
constexpr std::chrono::milliseconds settle_time{100};

struct incoming {
    clock_type::time_point due; // when the byte has come down the line
    std::uint8_t byte;
};

struct outgoing {
    clock_type::time_point due; // when these bytes of a reply reach the client
    sim_brick::bytes bytes;
};

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// One pseudo-terminal: the master we serve on, the slave the client opens.
struct pty_line {
    int master = -1;
    // Held open while the line is up, so the master never sees the line drop
    // when a client closes the device and opens it again.
    int slave = -1;
    std::string path;

    bool open();
    void close()
    {
        close_fd(master);
        close_fd(slave);
        path.clear();
    }
    bool is_open() const { return master >= 0; }
};

bool pty_line::open()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    char name[128];
    termios t{};
    const bool made = master >= 0 && ::fcntl(master, F_SETFD, FD_CLOEXEC) == 0 && ::grantpt(master) == 0
        && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof name) == 0
        && (slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) >= 0
        // Raw before any client opens it, so nothing written early is echoed back.
        && ::tcgetattr(slave, &t) == 0;
    if (made) {
        ::cfmakeraw(&t);
        if (::tcsetattr(slave, TCSANOW, &t) == 0) {
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
            path = name;
            return true;
        }
    }
    close();
    return false;
}

} // namespace

struct sim_server::impl {
    explicit impl(sim_options options) : link(options.seed, clock_type::now()), brick(std::move(options)) {}

    void serve();
    void read_telegrams();
    void feed_due();
    // Queues a reply the brick made at made, chunk by chunk; gives when it has left the brick.
    clock_type::time_point send_reply(const sim_brick::bytes& reply, clock_type::time_point made,
                                      const sim_options& o);
    void write_due();
    timespec wait_time() const;
    bool replies_unread() const;
    void take_requests();
    void hang_up_after_fault();
    void drop_queues();
    void hang_up_line();
    bool bring_line_back();
    // The line now serves on path (empty: hung up); the COM link follows it.
    void serve_on(const std::string& path);
    // Where the COM link points now: the device, or away while hung up.
    std::string link_target() const { return device.empty() ? port_link::away_target(link_path) : device; }
    port_link::result publish(const std::string& com_name);
    void publish_snapshot_when_due();
    void let_go_of_a_watch_nobody_holds();
    // Runs f on the serving thread (at once when none serves); waits for it when asked.
    // Its turn in the order of requests is returned.
    std::uint64_t on_serving_thread(std::function<void(impl&)> f, bool wait);
    void wake() const;

    // The serving thread's own, like the queues below.
    link_timing link;
    sim_brick brick;
    pty_line line;
    std::atomic<bool> line_is_up{false};

    // Written by the serving thread only; others read them under names_mutex.
    mutable std::mutex names_mutex;
    std::string device;
    std::string link_path;

    // Requests for the serving thread. It only ever tries this lock, so a
    // poster never holds up the line.
    std::mutex mailbox_mutex;
    std::vector<std::function<void(impl&)>> mailbox;
    bool serving = false;         // under mailbox_mutex
    std::uint64_t requested = 0;  // under mailbox_mutex
    std::atomic<std::uint64_t> done_requests{0};
    int wake_fd = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::atomic<std::thread::id> serving_id{};

    // The serving thread's own.
    bool mailbox_missed = false;
    std::deque<incoming> inbound;
    std::deque<outgoing> out;
    clock_type::time_point last_write{};
    std::optional<clock_type::time_point> fault_hang_up_at;
    std::shared_ptr<sim_watch> watch;
    clock_type::time_point next_snapshot{};
};

void sim_server::impl::wake() const
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd, &one, sizeof one);
}

std::uint64_t sim_server::impl::on_serving_thread(std::function<void(impl&)> f, bool wait)
{
    std::unique_lock lock(mailbox_mutex);
    const std::uint64_t turn = ++requested;
    const auto counted = [this, f = std::move(f)](impl& d) {
        f(d);
        done_requests.fetch_add(1);
    };
    if (!serving || std::this_thread::get_id() == serving_id.load()) {
        lock.unlock();
        counted(*this);
        return turn;
    }
    if (!wait) {
        mailbox.push_back(counted);
        lock.unlock();
        wake();
        return turn;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    mailbox.push_back([counted, done](impl& d) {
        counted(d);
        done->set_value();
    });
    lock.unlock();
    wake();
    finished.wait();
    return turn;
}

void sim_server::impl::take_requests()
{
    std::uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(wake_fd, &count, sizeof count);
    std::vector<std::function<void(impl&)>> requests;
    {
        std::unique_lock lock(mailbox_mutex, std::try_to_lock);
        mailbox_missed = !lock.owns_lock();
        if (mailbox_missed)
            return;
        requests.swap(mailbox);
    }
    for (auto& request : requests)
        request(*this);
}

void sim_server::impl::read_telegrams()
{
    std::uint8_t buffer[256];
    const ssize_t n = ::read(line.master, buffer, sizeof buffer);
    if (n <= 0)
        return;
    // Each byte arrives when the line has carried it; on an instant line, now.
    const auto due = link.down(static_cast<std::size_t>(n), clock_type::now(), brick.line_rate(), brick.link());
    for (ssize_t i = 0; i < n; ++i)
        inbound.push_back({due[static_cast<std::size_t>(i)], buffer[i]});
}

void sim_server::impl::feed_due()
{
    const auto now = clock_type::now();
    sim_brick::bytes arrived;
    while (!inbound.empty() && inbound.front().due <= now) {
        arrived.push_back(inbound.front().byte);
        inbound.pop_front();
    }
    if (arrived.empty())
        return;
    brick.feed(arrived.data(), arrived.size(),
               [this](const sim_brick::bytes& reply, clock_type::time_point made, const sim_options& o) {
                   return send_reply(reply, made, o);
               });
}

clock_type::time_point sim_server::impl::send_reply(const sim_brick::bytes& reply, clock_type::time_point made,
                                                    const sim_options& o)
{
    const link_timing::reply_plan plan = link.up(reply.size(), made, o.line_rate_baud, o.reply_delay_ms, o.link);
    auto from = reply.begin();
    for (const link_timing::chunk& c : plan.chunks) {
        out.push_back({c.due, sim_brick::bytes(from, from + static_cast<long>(c.count))});
        from += static_cast<long>(c.count);
    }
    return plan.last_byte_out;
}

void sim_server::impl::write_due()
{
    while (line.is_open() && !out.empty() && out.front().due <= clock_type::now()) {
        sim_brick::bytes& b = out.front().bytes;
        const ssize_t n = ::write(line.master, b.data(), b.size());
        if (n < 0)
            return; // full for now (or gone); the next round tries again
        b.erase(b.begin(), b.begin() + n);
        last_write = clock_type::now();
        if (b.empty())
            out.pop_front();
    }
}

timespec sim_server::impl::wait_time() const
{
    const auto now = clock_type::now();
    auto until = now + poll_period;
    if (!inbound.empty())
        until = std::min(until, inbound.front().due);
    if (!out.empty())
        until = std::min(until, out.front().due);
    if (watch)
        until = std::min(until, next_snapshot);
    if (mailbox_missed)
        until = std::min(until, now + std::chrono::milliseconds(1));
    const auto left = std::max(until - now, clock_type::duration::zero());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

bool sim_server::impl::replies_unread() const
{
    int queued = 0;
    return ::ioctl(line.slave, TIOCINQ, &queued) == 0 && queued > 0;
}

void sim_server::impl::hang_up_after_fault()
{
    // Hanging up throws away what the client has not read yet: let it have
    // the last replies first, unless it never reads them.
    if (!fault_hang_up_at)
        fault_hang_up_at = clock_type::now() + drain_limit;
    const bool settled = clock_type::now() - last_write >= settle_time;
    if ((settled && !replies_unread()) || clock_type::now() > *fault_hang_up_at)
        hang_up_line();
}

void sim_server::impl::drop_queues()
{
    inbound.clear();
    out.clear();
    link.restart(clock_type::now());
    fault_hang_up_at.reset();
}

void sim_server::impl::hang_up_line()
{
    if (!line.is_open())
        return;
    line.close();
    drop_queues();
    serve_on("");
}

bool sim_server::impl::bring_line_back()
{
    // The fresh line is made before the old one goes, so it can never get the
    // old one's name: a client must open the COM name again to reach it.
    pty_line fresh;
    if (!fresh.open())
        return false;
    line.close();
    line = fresh;
    drop_queues();
    if (brick.hung_up())
        brick.set_hangup_after(-1);
    serve_on(line.path);
    return true;
}

void sim_server::impl::serve_on(const std::string& path)
{
    line_is_up.store(!path.empty());
    std::lock_guard lock(names_mutex);
    if (!link_path.empty())
        port_link::repoint(link_path, link_target(), path.empty() ? port_link::away_target(link_path) : path);
    device = path;
}

port_link::result sim_server::impl::publish(const std::string& com_name)
{
    port_link::result r;
    const std::string name = port_link::link_name(com_name);
    if (name.empty()) {
        r.message = com_name + " is no COM name (COM1 to COM255)";
        return r;
    }
    if (!line.is_open()) {
        r.message = "the line is hung up";
        return r;
    }
    r = port_link::publish(serial_port::ports_directory(), name, line.path);
    if (r.published) {
        std::lock_guard lock(names_mutex);
        link_path = r.link_path;
    }
    return r;
}

void sim_server::impl::let_go_of_a_watch_nobody_holds()
{
    // Only the watch() call on this thread hands out copies, so nobody can
    // take one while this looks.
    if (watch && watch.use_count() == 1) {
        brick.on_exchange(nullptr);
        watch.reset();
    }
}

void sim_server::impl::publish_snapshot_when_due()
{
    const auto now = clock_type::now();
    if (!watch || now < next_snapshot)
        return;
    sim_snapshot& s = watch->snapshot_to_fill();
    brick.look(s);
    // Only this thread writes the names, so it reads them without the lock.
    s.line_up = line.is_open();
    s.link_asleep = link.asleep(now, s.options.link);
    s.device = device;
    s.link_path = link_path;
    s.changes_done = done_requests.load();
    watch->publish_snapshot();
    next_snapshot = now + snapshot_period;
}

void sim_server::impl::serve()
{
    serving_id.store(std::this_thread::get_id());
    while (!stopping.load()) {
        if (line.is_open() && brick.hung_up() && out.empty())
            hang_up_after_fault();
        pollfd p[2] = {{wake_fd, POLLIN, 0}, {line.master, POLLIN, 0}};
        const timespec wait = wait_time();
        const int ready = ::ppoll(p, line.is_open() ? 2 : 1, &wait, nullptr);
        if ((ready > 0 && (p[0].revents & POLLIN)) || mailbox_missed)
            take_requests();
        if (ready > 0 && line.is_open() && (p[1].revents & POLLIN))
            read_telegrams();
        else if (ready > 0 && line.is_open() && p[1].revents)
            std::this_thread::sleep_for(poll_period); // a hang-up we did not cause: do not spin
        feed_due();
        write_due();
        let_go_of_a_watch_nobody_holds();
        publish_snapshot_when_due();
    }
}

sim_server::sim_server(sim_options options) : d_(std::make_unique<impl>(std::move(options)))
{
    d_->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d_->wake_fd < 0 || !d_->line.open())
        return;
    d_->serve_on(d_->line.path);
    d_->serving = true;
    d_->thread = std::thread([this] { d_->serve(); });
}

sim_server::~sim_server()
{
    stop();
    close_fd(d_->wake_fd);
}

std::string sim_server::slave_path() const
{
    std::lock_guard lock(d_->names_mutex);
    return d_->device;
}

sim_brick& sim_server::brick()
{
    return d_->brick;
}

std::uint64_t sim_server::change(std::function<void(sim_brick&)> f)
{
    return d_->on_serving_thread([f = std::move(f)](impl& d) { f(d.brick); }, false);
}

port_link::result sim_server::publish_as(const std::string& com_name)
{
    port_link::result r;
    d_->on_serving_thread([&](impl& d) { r = d.publish(com_name); }, true);
    return r;
}

std::uint64_t sim_server::hang_up()
{
    return d_->on_serving_thread([](impl& d) { d.hang_up_line(); }, true);
}

std::uint64_t sim_server::come_back()
{
    return d_->on_serving_thread([](impl& d) { d.bring_line_back(); }, true);
}

bool sim_server::line_up() const
{
    return d_->line_is_up.load();
}

std::shared_ptr<sim_watch> sim_server::watch()
{
    std::shared_ptr<sim_watch> w;
    d_->on_serving_thread(
        [&w](impl& d) {
            if (!d.watch) {
                d.watch = std::make_shared<sim_watch>();
                // The server's own pointer keeps the watch alive while the brick records into it.
                d.brick.on_exchange([watch = d.watch.get()](const sim_exchange& e) { watch->record(e); });
                d.next_snapshot = clock_type::now();
            }
            w = d.watch;
        },
        true);
    return w;
}

void sim_server::stop()
{
    d_->stopping.store(true);
    if (d_->thread.joinable()) {
        d_->wake();
        d_->thread.join();
    }
    // Requests that came too late for the thread still run, so no poster waits for ever.
    std::vector<std::function<void(impl&)>> late;
    {
        std::lock_guard lock(d_->mailbox_mutex);
        d_->serving = false;
        late.swap(d_->mailbox);
    }
    for (auto& request : late)
        request(*d_);
    d_->line.close();
    d_->line_is_up.store(false);
    std::lock_guard lock(d_->names_mutex);
    if (!d_->link_path.empty()) {
        port_link::withdraw(d_->link_path, d_->link_target());
        d_->link_path.clear();
    }
}
