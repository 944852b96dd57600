// SPDX-License-Identifier: GPL-3.0-or-later
// verimo-sim: serves a simulated brick on a pseudo-terminal, published under
// a COM name, until SIGINT or SIGTERM. With --view it becomes the program
// beside it that serves the same way and shows a window, so this one never
// loads a window toolkit.
#include "ending_signals.h"
#include "sim_command_line.h"
#include "sim_service.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* view_program = "verimo-sim-view";

// Replaces this process with the view program found beside it; returns only on failure.
int become_view(char** argv)
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(argv[0]);
    path = path.substr(0, path.find_last_of('/') + 1) + view_program;
    argv[0] = path.data();
    ::execv(path.c_str(), argv);
    std::fprintf(stderr, "verimo-sim: --view needs %s beside this program: %s: %s\n", view_program, path.c_str(),
                 std::strerror(errno));
    return 1;
}

// Serves until a signal comes; says so once when the hang-up fault fires.
void wait_for_signal(int fd, sim_server& server)
{
    bool told = false;
    while (true) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0 && ending_signals::take(fd))
            return;
        if (!told && server.brick().hung_up()) {
            std::printf("verimo-sim: the line is hung up as asked; Ctrl+C ends\n");
            std::fflush(stdout);
            told = true;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const sim_command_line c = parse_command_line(argc, argv);
    if (const auto code = answer_without_serving(c, "verimo-sim"))
        return *code;
    if (c.view)
        return become_view(argv);
    const int signals = ending_signals::watch();
    if (signals < 0) {
        std::fprintf(stderr, "verimo-sim: cannot watch for signals: %s\n", std::strerror(errno));
        return 1;
    }
    sim_service service(c);
    if (!service.error().empty()) {
        std::fprintf(stderr, "verimo-sim: %s\n", service.error().c_str());
        return 1;
    }
    service.print_banner();
    wait_for_signal(signals, service.server());
    return 0;
}
