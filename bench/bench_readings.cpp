// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of the readings over time: the reading cycle of a sonar-limited run
// with the chart open and a recording going, against the same run without
// them (interleaved); the resident memory of a recorded run with the chart
// open at 5 and at 60 minutes of simulated time; and how often the chart
// repaints while readings pour in.
// Usage: bench_readings cycle|memory|repaints [--rows=PATH]
#include "bench_row.h"
#include "message_loop.h"
#include "sample_stats.h"

#include "bitmap_button.h"
#include "chart_window.h"
#include "reading_log.h"
#include "reading_recorder.h"
#include "remote_state.h"
#include "run_steps.h"
#include "strip_chart.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int cycle_rounds = 8;
constexpr int cycle_window_ms = 1500;
constexpr int settle_ms = 200;
constexpr int get_output_state_code = 0x06;
// A recorded run's pace in the memory bench: a reading every 20 ms, about
// what a held run makes over a USB serial adapter.
constexpr auto simulated_pass = std::chrono::milliseconds(20);
constexpr auto simulated_frame = std::chrono::milliseconds(34);
constexpr int flood_per_second = 1000;
constexpr int flood_seconds = 3;

double resident_mib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A held run's pass: the front distance, the length, the power.
reading_report pass_report(clock_type::time_point at, std::chrono::system_clock::time_point wall, int n)
{
    reading_report r{reading_event::run};
    r.at = at;
    r.wall = wall;
    r.front_cm = reading_value::of(40 + n % 160);
    r.length_cm = reading_value::of((n % 4000) * 0.025);
    r.power_pct = 70;
    return r;
}

// Milliseconds a pass takes, from the passes the brick answered over one window.
double cycle_ms(const std::atomic<long>& passes)
{
    run_message_loop(settle_ms);
    const long before = passes;
    const auto from = clock_type::now();
    run_message_loop(cycle_window_ms);
    const long counted = passes - before;
    return counted > 0 ? ms_between(from, clock_type::now()) / double(counted) : 1e9;
}

std::vector<bench_row> cycle()
{
    std::atomic<long> passes{0};
    // A sonar-limited run far from its limit drives until Stop: no window's
    // focus coming and going ends it.
    sim_options far_from_the_wall;
    far_from_the_wall.front_readings = {100};
    window_fixture fixture(far_from_the_wall);
    // One output-state query a pass: the length rides behind each reading.
    fixture.brick().on_exchange([&passes](const sim_exchange& e) {
        if (e.telegram.size() > 3 && e.telegram[3] == get_output_state_code)
            ++passes;
    });
    TForm1& form = fixture.form();
    if (!connect_for_a_run(fixture, {.limit = QStringLiteral("10"), .update_sonar = true})
        || !press_until_driving(fixture, form.fwd, true, 5000)) {
        std::fprintf(stderr, "bench_readings: the run did not start\n");
        return {};
    }
    QTemporaryDir folder;
    std::vector<double> plain, watched;
    for (int round = 0; round < cycle_rounds; ++round) {
        // Every other round the watched window comes first, so a drift of the machine weighs on both alike.
        for (int half = 0; half < 2; ++half) {
            const bool watching = (round + half) % 2 == 1;
            if (watching) {
                form.show_chart();
                form.record_to(folder.filePath(QStringLiteral("round%1.csv").arg(round)));
                watched.push_back(cycle_ms(passes));
                form.stop_recording();
                form.chart()->close();
            } else {
                plain.push_back(cycle_ms(passes));
            }
        }
    }
    form.stopClick();
    window_fixture::wait_for_clicks();
    run_message_loop(500);
    bench_row row;
    row.figure = "reading cycle of a run with the chart open and recording, against without";
    row.measured = median(watched);
    row.unit = "ms";
    row.statistic = "median of " + std::to_string(cycle_rounds) + " windows of " + std::to_string(cycle_window_ms)
        + " ms, interleaved";
    row.floor = median(plain);
    row.floor_basis = "the same run without chart and recording";
    row.kind = bench_row::goal_kind::ratio_at_most;
    row.goal = 1.02;
    return {row};
}

std::vector<bench_row> memory()
{
    remote_state_scope state;
    auto readings = std::make_shared<reading_log>();
    QTemporaryDir folder;
    reading_recorder::opened file = reading_recorder::open(folder.filePath(QStringLiteral("hour.csv")).toStdString());
    if (!file.recorder) {
        std::fprintf(stderr, "bench_readings: %s\n", file.error.c_str());
        return {};
    }
    readings->subscribe(file.recorder);
    chart_window window(readings);
    window.show();
    const auto began = clock_type::now();
    const auto began_wall = std::chrono::system_clock::now();
    double at_5 = 0, at_60 = 0;
    auto next_frame = began;
    int n = 0;
    for (auto t = std::chrono::milliseconds(0); t <= std::chrono::minutes(60); t += simulated_pass, ++n) {
        readings->report(pass_report(began + t, began_wall + t, n));
        if (began + t >= next_frame) {
            window.next_frame(began + t);
            next_frame += simulated_frame;
        }
        // A paint a simulated second, and the writer's rows out of the queue.
        if (n % 50 == 0)
            QApplication::processEvents();
        if (t == std::chrono::minutes(5))
            at_5 = resident_mib();
    }
    while (file.recorder->rows_written() < n)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    at_60 = resident_mib();
    bench_row row;
    row.figure = "resident memory of a recorded run with the chart open, at 60 against 5 minutes of simulated time";
    row.measured = at_60;
    row.unit = "MiB";
    row.statistic = "one run, " + std::to_string(n) + " readings";
    row.floor = at_5;
    row.floor_basis = "the same run at 5 minutes";
    row.kind = bench_row::goal_kind::ratio_at_most;
    row.goal = 1.05;
    return {row};
}

class paint_counter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

std::vector<bench_row> repaints()
{
    remote_state_scope state;
    auto readings = std::make_shared<reading_log>();
    chart_window window(readings);
    window.show();
    paint_counter counter;
    window.chart()->installEventFilter(&counter);
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        int n = 0;
        while (flooding) {
            readings->report(pass_report(clock_type::now(), std::chrono::system_clock::now(), n++));
            std::this_thread::sleep_for(std::chrono::microseconds(1000000 / flood_per_second));
        }
    });
    run_message_loop(settle_ms);
    const int before = counter.paints;
    const auto from = clock_type::now();
    run_message_loop(flood_seconds * 1000);
    const double seconds = ms_between(from, clock_type::now()) / 1000.0;
    const int painted = counter.paints - before;
    flooding = false;
    flood.join();
    bench_row row;
    row.figure = "chart repaints while readings come 1000 a second";
    row.measured = painted / seconds;
    row.unit = "/s";
    row.statistic = "over " + std::to_string(flood_seconds) + " s";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = chart_window::frames_per_second + 0.5;
    return {row};
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    QApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    std::vector<bench_row> rows;
    if (mode == "cycle")
        rows = cycle();
    else if (mode == "memory")
        rows = memory();
    else if (mode == "repaints")
        rows = repaints();
    else {
        std::fprintf(stderr, "Usage: bench_readings cycle|memory|repaints [--rows=PATH]\n");
        return 2;
    }
    return !rows.empty() && write_rows(rows_path, rows) ? 0 : 1;
}
