// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up benchmark: starts the program's first-frame child and the minimal
// Qt window's child in turns, timing each from the spawn to its first frame
// and taking its peak resident memory, and compares the two.
#include "bench_row.h"
#include "monotonic_clock.h"
#include "sample_stats.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int rounds = 15;

struct start_sample {
    double first_frame_ms;
    double peak_mib;
};

struct start_samples {
    std::vector<double> first_frame_ms;
    std::vector<double> peak_mib;
};

// Collects text until end of file, which comes once no process holds the pipe's write end; a child
// that keeps its stdout open therefore holds this up until it exits.
std::string read_all(int fd)
{
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// Runs program once with its stdout on a pipe. The child prints the monotonic time of its first
// frame and then quits, so one run yields both figures. The result is empty when the pipe or the
// spawn fails, or when the child dies by a signal, exits non-zero (as it does after giving up on a
// paint) or prints nothing.
std::optional<start_sample> start_once(const std::string& program)
{
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    // Stamped ahead of the spawn, so creating the process and loading its libraries count towards
    // the start.
    const long long spawned_at = monotonic_ns();
    pid_t child = 0;
    const int spawn_error = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawn_error != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    // The parent's copy of the write end is closed by now; left open, it would keep this read from
    // ever seeing end of file. Reading before waiting also means the child cannot block on a full
    // pipe.
    const std::string reported = read_all(out[0]);
    ::close(out[0]);
    int status = 0;
    // wait4 fills this for the one child it reaps, so the peaks of earlier children do not mix in.
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || reported.empty())
        return std::nullopt;
    const long long shown_at = std::stoll(reported);
    // Nanoseconds become milliseconds, and ru_maxrss, which Linux gives in KiB, becomes MiB: 51200
    // is 50.
    return start_sample{double(shown_at - spawned_at) / 1e6, double(usage.ru_maxrss) / 1024.0};
}

// The minimal window's median serves as the floor, and kind keeps its default, ratio_at_most:
// medians of 250 and 200 ms give 1.25, which meets the goal of 1.3.
bench_row compared_row(const std::string& figure, const std::string& unit, const std::vector<double>& program,
                       const std::vector<double>& minimal)
{
    bench_row row;
    row.figure = figure;
    row.measured = median(program);
    row.unit = unit;
    row.statistic = "median of " + std::to_string(program.size());
    row.floor = median(minimal);
    row.floor_basis = "a QWidget with one QLabel, same harness, started in turns in the same run";
    row.goal = 1.3;
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    // The children are looked up beside this executable, so the working directory does not matter.
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string program = (here / "bench_first_frame_verimo").string();
    const std::string minimal = (here / "bench_first_frame_minimal").string();

    start_samples program_samples, minimal_samples;
    // Round 0 warms the file cache and is not counted.
    for (int round = 0; round <= rounds; ++round) {
        // Starting both in each round spreads any drift in the machine's load over the two sets of
        // samples.
        const auto p = start_once(program);
        const auto m = start_once(minimal);
        if (!p || !m) {
            std::fprintf(stderr, "bench_start: a child did not show its window (%s)\n",
                         p ? minimal.c_str() : program.c_str());
            return 1;
        }
        if (round == 0)
            continue;
        program_samples.first_frame_ms.push_back(p->first_frame_ms);
        program_samples.peak_mib.push_back(p->peak_mib);
        minimal_samples.first_frame_ms.push_back(m->first_frame_ms);
        minimal_samples.peak_mib.push_back(m->peak_mib);
    }
    std::vector<bench_row> rows = {
        compared_row("start to first frame", "ms", program_samples.first_frame_ms, minimal_samples.first_frame_ms),
        compared_row("peak resident memory at first frame", "MiB", program_samples.peak_mib,
                     minimal_samples.peak_mib),
    };
    // Only a row that misses its goal carries the explanation. A missed goal does not change the
    // exit status, which reports failed starts and failed writes.
    for (bench_row& row : rows)
        if (!row.met())
            row.note = "before its first frame the window builds and paints some fifty controls: thirteen "
                       "group boxes (Fusion reads their frame picture through Qt's image reader, which scans "
                       "the image plugins), five text-edit memos and the rest; the minimal window builds and "
                       "paints one label";
    return write_rows(rows_path, rows) ? 0 : 1;
}
