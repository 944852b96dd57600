// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark: the stop promise for every way the program ends but Exit (that
// one is bench_waking_stop's FormClose), over each link preset. The real
// program is started on the X display given (scripts/bench runs it on an
// Xvfb of its own), connected and driven by X input; while a held free run
// drives, the program is sent a signal, its display cut off, or Ctrl+Z. The
// figure is the time from that end to the stop telegram reaching the brick.
// Usage: bench_ending_stop PROGRAM [wire|bluetooth|usb ...] [--rows=PATH]
#include "bench_row.h"
#include "motor_watch.h"
#include "preset_options.h"
#include "sample_stats.h"

#include "bitmap_button.h"
#include "link_presets.h"
#include "mainform.h"
#include "remote_state.h"
#include "sim_server.h"
#include "spawned_program.h"
#include "x_input.h"
#include "x_windows.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

namespace {

constexpr int samples_per_figure = 10;
constexpr int wait_limit_ms = 10000;
constexpr double goal_ms = 1000;
// The program's end of a display cut off.
constexpr int display_lost = -1;

struct way_of_ending {
    const char* name;
    int signal_number;
};
constexpr way_of_ending ways[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT},   {"SIGHUP", SIGHUP},
                                  {"SIGQUIT", SIGQUIT}, {"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT},
                                  {"Ctrl+Z (SIGTSTP)", SIGTSTP}, {"display lost", display_lost}};

// Waits until the brick has had telegrams and then none for quiet_ms.
bool quiet_after_telegrams(sim_brick& brick, int quiet_ms)
{
    const QDeadlineTimer deadline(wait_limit_ms);
    int seen = brick.telegram_count();
    QDeadlineTimer quiet(quiet_ms);
    while (!deadline.hasExpired()) {
        QTest::qWait(20);
        if (const int now = brick.telegram_count(); now != seen) {
            seen = now;
            quiet.setRemainingTime(quiet_ms);
        } else if (quiet.hasExpired()) {
            return true;
        }
    }
    return false;
}

// One sample: a fresh program connected, a free run held, then the end.
std::optional<double> one_end(const char* program_path, sim_server& server, motor_watch& motor,
                              const TForm1& layout, const way_of_ending& way)
{
    spawned_program p(program_path);
    unsigned long window = 0;
    const QDeadlineTimer shown(wait_limit_ms);
    while (p.started() && (window = x_windows::shown_by(p.pid())) == 0 && !shown.hasExpired())
        QTest::qWait(20);
    if (window == 0)
        return std::nullopt;
    const QPoint origin = x_windows::origin_of(window);
    const auto at = [&](const QWidget* control) { return origin + control->mapTo(&layout, control->rect().center()); };
    x_input x;
    x.give_focus(window);
    QTest::qWait(300);
    x.move_to(at(layout.button_con));
    x.press();
    x.release();
    if (!quiet_after_telegrams(server.brick(), 400))
        return std::nullopt;
    motor.clear();
    x.move_to(at(layout.fwd));
    x.press();
    if (!QTest::qWaitFor([&] { return motor.starts() > 0; }, wait_limit_ms))
        return std::nullopt;
    QTest::qWait(300);

    const motor_watch::clock_type::time_point ended = motor_watch::clock_type::now();
    if (way.signal_number == display_lost)
        x_windows::cut_off(window);
    else
        ::kill(p.pid(), way.signal_number);
    const bool stopped = QTest::qWaitFor([&] { return motor.stopped_at().has_value(); }, wait_limit_ms);
    if (way.signal_number == SIGTSTP) {
        p.stopped_within(wait_limit_ms);
        x.release();
        ::kill(p.pid(), SIGCONT);
        ::kill(p.pid(), SIGTERM);
    }
    p.end_within(wait_limit_ms);
    x.release();
    if (!stopped)
        return std::nullopt;
    return ms_between(ended, *motor.stopped_at());
}

bench_row row_of(const char* preset, const way_of_ending& way, const std::vector<double>& to_stop_ms)
{
    return worst_time_row(std::string(way.name) + " to stop at the brick, held free run, " + preset + " link",
                          to_stop_ms, goal_ms);
}

int bench_preset(const char* program_path, const char* name, const std::string& rows_path)
{
    const std::optional<sim_options> options = bench_preset_options(name);
    if (!options)
        return std::fprintf(stderr, "bench_ending_stop: no link %s\n", name), 2;
    motor_watch motor; // before the server: the brick's thread may call it until the server ends
    sim_server server(*options);
    if (!server.publish_as("COM2").published)
        return std::fprintf(stderr, "bench_ending_stop: the brick could not be published\n"), 1;
    motor.watch(server.brick());
    remote_state_scope layout_state;
    const TForm1 layout;

    std::vector<bench_row> rows;
    for (const way_of_ending& way : ways) {
        std::vector<double> to_stop_ms;
        for (int sample = 0; sample < samples_per_figure; ++sample) {
            const std::optional<double> ms = one_end(program_path, server, motor, layout, way);
            if (!ms)
                return std::fprintf(stderr, "bench_ending_stop: %s over %s: no stop reached the brick\n", way.name,
                                    name),
                       1;
            to_stop_ms.push_back(*ms);
        }
        std::fprintf(stderr, "bench_ending_stop: %s, %s: worst %.1f ms\n", name, way.name, largest(to_stop_ms));
        rows.push_back(row_of(name, way, to_stop_ms));
    }
    return write_rows(rows_path, rows) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    if (argc < 2)
        return std::fprintf(stderr, "usage: bench_ending_stop PROGRAM [wire|bluetooth|usb ...] [--rows=PATH]\n"), 2;
    // A crash sample's default action would dump a core of the program.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    QApplication application(argc, argv);
    const char* program_path = argv[1];
    std::vector<const char*> presets(argv + 2, argv + argc);
    if (presets.empty())
        presets = {"wire", "bluetooth", "usb"};
    int status = 0;
    for (const char* preset : presets)
        if (const int s = bench_preset(program_path, preset, rows_path); s != 0)
            status = s;
    return status;
}
