// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark: the stop promise over each link preset of the simulated brick,
// through the real window (offscreen). Every sample is a waking first pass:
// the line left quiet past a second, Forward pressed, and 100 ms later the
// button released or the window's FormClose; the figure is the time from
// that release or close to the stop telegram reaching the brick.
// Usage: bench_waking_stop [wire|bluetooth|usb ...] [--rows=PATH]   (all three by default)
#include "bench_row.h"
#include "sample_stats.h"

#include "bitmap_button.h"
#include "link_presets.h"
#include "motor_watch.h"
#include "preset_options.h"
#include "message_loop.h"
#include "motor_watch.h"
#include "run_steps.h"

#include <QApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int samples_per_figure = 20;
// Past the link's quiet second (the bluetooth preset sleeps after it).
constexpr int quiet_ms = 1300;
constexpr int held_ms = 100;
constexpr int wait_limit_ms = 5000;
constexpr double goal_ms = 1000;

enum class ending { release, close };

struct stop_samples {
    std::vector<double> to_stop_ms;
    // Ends where the run had not started the motor, so no stop was owed.
    int never_started = 0;
};

std::optional<stop_samples> measure(window_fixture& fixture, motor_watch& motor, ending end)
{
    TForm1& form = fixture.form();
    stop_samples s;
    while (static_cast<int>(s.to_stop_ms.size()) + s.never_started < samples_per_figure) {
        run_message_loop(quiet_ms);
        motor.clear();
        QTest::mousePress(form.fwd, Qt::LeftButton);
        run_message_loop(held_ms);
        const clock_type::time_point ended = clock_type::now();
        if (end == ending::close)
            form.FormClose();
        else
            QTest::mouseRelease(form.fwd, Qt::LeftButton);
        const bool stopped = QTest::qWaitFor([&] { return motor.stopped_at().has_value(); }, wait_limit_ms);
        if (end == ending::close)
            QTest::mouseRelease(form.fwd, Qt::LeftButton);
        if (stopped)
            s.to_stop_ms.push_back(ms_between(ended, *motor.stopped_at()));
        else if (motor.starts() == 0)
            ++s.never_started;
        else
            return std::nullopt;
    }
    return s;
}

bench_row row_of(const char* preset, ending end, const stop_samples& s)
{
    bench_row row = worst_time_row(std::string(end == ending::close ? "FormClose" : "release of fwd") +
                                       " to stop at the brick, waking first pass, " + preset + " link",
                                   s.to_stop_ms, goal_ms);
    if (s.never_started > 0)
        row.note += ", " + std::to_string(s.never_started) + " ended before the motor started (no stop owed)";
    return row;
}

int bench_preset(const char* name, const std::string& rows_path)
{
    const std::optional<sim_options> options = bench_preset_options(name);
    if (!options)
        return std::fprintf(stderr, "bench_waking_stop: no link %s\n", name), 2;
    motor_watch motor; // before the fixture: the brick's thread may call it until the fixture ends
    window_fixture fixture(*options);
    // A free run whose passes read both sensors: the slowest first pass.
    if (!connect_for_a_run(fixture, {.limit = QStringLiteral("0"), .update_sonar = true}))
        return std::fprintf(stderr, "bench_waking_stop: the window could not be prepared\n"), 1;
    motor.watch(fixture.brick());

    std::vector<bench_row> rows;
    for (const ending end : {ending::release, ending::close}) {
        const std::optional<stop_samples> s = measure(fixture, motor, end);
        if (!s)
            return std::fprintf(stderr, "bench_waking_stop: the motor started and no stop reached the brick\n"), 1;
        rows.push_back(row_of(name, end, *s));
    }
    return write_rows(rows_path, rows) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    QApplication application(argc, argv);
    std::vector<const char*> presets(argv + 1, argv + argc);
    if (presets.empty())
        presets = {"wire", "bluetooth", "usb"};
    int status = 0;
    for (const char* preset : presets)
        if (const int s = bench_preset(preset, rows_path); s != 0)
            status = s;
    return status;
}
