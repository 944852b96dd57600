// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's window: the reply latency of the brick with its
// window open against closed, in turns in one run, and the processor time
// the window spends while the model drives and a remote reads it as a
// sonar-limited run does.
#include "bench_row.h"
#include "sample_stats.h"

#include "sim_server.h"
#include "sim_view.h"

#include <QApplication>
#include <QTimer>

#include <memory>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;
using bytes = std::vector<std::uint8_t>;

constexpr int rounds = 30;
constexpr int exchanges_per_turn = 100;
constexpr std::chrono::seconds drive_time{6};

// The remote's end of a served brick's line, raw.
class line_client {
public:
    explicit line_client(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        termios t{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~line_client() { ::close(fd_); }

    // Sends the telegram and waits for count bytes back; false when they do not come.
    bool exchange(const bytes& telegram, std::size_t count)
    {
        if (::write(fd_, telegram.data(), telegram.size()) != static_cast<ssize_t>(telegram.size()))
            return false;
        std::uint8_t buffer[64];
        for (std::size_t got = 0; got < count;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - got));
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool send(const bytes& telegram) { return ::write(fd_, telegram.data(), telegram.size()) > 0; }

private:
    int fd_;
};

const bytes battery = {0x02, 0x00, 0x00, 0x0B};
const bytes drive_forward = {0x0D, 0x00, 0x80, 0x04, 0x00, 0x1E, 0x07, 0x01, 0x64, 0x20, 0, 0, 0, 0, 0};

double thread_cpu_seconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One distance reading on Port 1 and a position query, as a run takes them.
bool sonar_cycle(line_client& c)
{
    const bytes measure = {0x08, 0x00, 0x80, 0x0F, 0x00, 0x03, 0x00, 0x02, 0x41, 0x01};
    const bytes status = {0x03, 0x00, 0x00, 0x0E, 0x00};
    const bytes ask = {0x07, 0x00, 0x80, 0x0F, 0x00, 0x02, 0x01, 0x02, 0x42};
    const bytes read = {0x03, 0x00, 0x00, 0x10, 0x00};
    const bytes position = {0x03, 0x00, 0x00, 0x06, 0x00};
    return c.send(measure) && c.exchange(status, 6) && c.send(ask) && c.exchange(status, 6) && c.exchange(read, 22)
        && c.exchange(position, 27);
}

struct results {
    std::vector<double> closed_us, open_us;
    double window_cpu_per_second = 0;
    bool ok = true;
};

std::vector<double> battery_exchanges(line_client& c, bool& ok)
{
    std::vector<double> us;
    for (int i = 0; i < exchanges_per_turn && ok; ++i) {
        const auto start = clock_type::now();
        ok = c.exchange(battery, 7);
        us.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - start).count());
    }
    return us;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the window is opened and closed in turns
    sim_options options;
    options.keep_transcript = false;
    options.front_wall_cm = 1000; // the model drives the whole time
    sim_server server(options);
    std::unique_ptr<sim_view> view;
    // Opens the window as scripts/run does (the strip below the remote), or closes it.
    const auto window = [&](bool open) {
        QMetaObject::invokeMethod(
            &app,
            [&, open] {
                view.reset(open ? new sim_view(server) : nullptr);
                if (view) {
                    view->resize(1280, 210);
                    view->show();
                }
            },
            Qt::BlockingQueuedConnection);
    };

    results r;
    std::thread measuring([&] {
        line_client line(server.slave_path());
        r.ok = line.send(drive_forward);
        // The same brick and line, the window open and closed in turns.
        for (int round = 0; round < rounds && r.ok; ++round) {
            for (bool open : {round % 2 == 0, round % 2 != 0}) {
                window(open);
                const std::vector<double> us = battery_exchanges(line, r.ok);
                (open ? r.open_us : r.closed_us).insert((open ? r.open_us : r.closed_us).end(), us.begin(), us.end());
            }
        }
        // A run at the pace of the practice line, for as long as the window is timed.
        window(true);
        server.change([](sim_brick& b) { b.set_line_rate(19200); });
        double cpu_start = 0, cpu_end = 0;
        QMetaObject::invokeMethod(&app, [&] { cpu_start = thread_cpu_seconds(); }, Qt::BlockingQueuedConnection);
        const auto start = clock_type::now();
        while (r.ok && clock_type::now() - start < drive_time)
            r.ok = sonar_cycle(line);
        QMetaObject::invokeMethod(&app, [&] { cpu_end = thread_cpu_seconds(); }, Qt::BlockingQueuedConnection);
        r.window_cpu_per_second = (cpu_end - cpu_start) / std::chrono::duration<double>(clock_type::now() - start).count();
        window(false);
        QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    measuring.join();
    if (!r.ok) {
        std::fprintf(stderr, "bench_sim_view: a reply did not come\n");
        return 1;
    }

    bench_row latency;
    latency.figure = "simulated brick's reply latency, its window open";
    latency.measured = median(r.open_us);
    latency.unit = "us";
    latency.statistic = "median of " + std::to_string(r.open_us.size()) + ", in turns";
    latency.floor = median(r.closed_us);
    latency.floor_basis = "the same battery query with the window closed, in turns in the same run ("
        + std::to_string(r.closed_us.size()) + " queries; the model driving throughout)";
    latency.goal = 1.05;

    bench_row cpu;
    cpu.figure = "processor time of the simulated brick's window while the model drives";
    cpu.measured = r.window_cpu_per_second;
    cpu.unit = "s/s";
    cpu.statistic = "its thread over " + std::to_string(drive_time.count()) + " s";
    cpu.floor_basis = "none: the window's thread while a remote reads distances at 19200 baud";
    cpu.kind = bench_row::goal_kind::value_below;
    cpu.goal = 0.10;
    return write_rows(rows_path, {latency, cpu}) ? 0 : 1;
}
