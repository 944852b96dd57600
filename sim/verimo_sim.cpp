// verimo-sim: serves a simulated brick on a pseudo-terminal, published under
// a COM name, until SIGINT or SIGTERM.
#include "port_link.h"
#include "serial_port.h"
#include "sim_command_line.h"
#include "sim_server.h"
#include "transcript_file.h"
#include "verimo_version.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Blocks the ending signals in every thread (call before any thread starts)
// and returns a descriptor that reads them.
int ending_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

// Serves until a signal comes; says so once when the hang-up fault fires.
void wait_for_signal(int fd, const sim_brick& brick)
{
    bool told = false;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            signalfd_siginfo info;
            if (::read(fd, &info, sizeof info) == sizeof info)
                return;
        }
        if (!told && brick.hung_up()) {
            std::printf("verimo-sim: the line is hung up as asked; Ctrl+C ends\n");
            std::fflush(stdout);
            told = true;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    sim_command_line c = parse_command_line(argc, argv);
    if (!c.error.empty()) {
        std::fprintf(stderr, "verimo-sim: %s\n", c.error.c_str());
        return 2;
    }
    if (c.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (c.version) {
        std::printf("verimo-sim %s\n", verimo_version);
        return 0;
    }
    std::unique_ptr<transcript_file> transcript;
    if (!c.transcript_path.empty()) {
        transcript = std::make_unique<transcript_file>(c.transcript_path);
        if (!transcript->is_open()) {
            std::fprintf(stderr, "verimo-sim: cannot write %s: %s\n", c.transcript_path.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    const int signals = ending_signals();
    if (signals < 0) {
        std::fprintf(stderr, "verimo-sim: cannot watch for signals: %s\n", std::strerror(errno));
        return 1;
    }

    // A session may run for hours; the file, not memory, keeps the telegrams.
    c.options.keep_transcript = false;
    sim_server server(c.options);
    if (server.slave_path().empty()) {
        std::fprintf(stderr, "verimo-sim: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    if (transcript)
        server.brick().on_telegram([&transcript](const auto& telegram) { transcript->write(telegram); });
    std::printf("verimo-sim: simulated brick on %s\n", server.slave_path().c_str());

    port_link::result link;
    if (!c.port_name.empty()) {
        link = port_link::publish(serial_port::ports_directory(), port_link::link_name(c.port_name),
                                  server.slave_path());
        if (!link.published) {
            std::fprintf(stderr, "verimo-sim: %s\n", link.message.c_str());
            return 1;
        }
        std::printf("verimo-sim: published as %s: %s\n", c.port_name.c_str(), link.link_path.c_str());
    }
    std::fflush(stdout);

    wait_for_signal(signals, server.brick());
    server.stop();
    if (link.published)
        port_link::withdraw(link.link_path, server.slave_path());
    return 0;
}
