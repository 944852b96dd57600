// Benchmarks of the drive runs through the real window (offscreen) against the
// simulated brick: the UI thread's timer lateness during a live sonar-limited
// run, the processor time of a held free run, and the time from releasing the
// drive button to the stop telegram reaching the brick.
// Usage: bench_drive responsiveness|free_run_cpu|release_to_stop [--rows=PATH]
#include "bench_row.h"
#include "sample_stats.h"

#include "bitmap_button.h"
#include "memo.h"
#include "run_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int timer_period_ms = 10;
constexpr int sonar_run_ms = 5000;
constexpr int held_seconds = 4;
constexpr int free_run_rounds = 3;
constexpr int releases = 200;
constexpr int wait_limit_ms = 3000;

// Runs the message loop for ms, sleeping in it as the application does.
void run_message_loop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How late each shot of a 10 ms timer on the UI thread fires, in ms, over duration_ms.
std::vector<double> timer_lateness(int duration_ms)
{
    std::vector<double> late;
    QElapsedTimer elapsed;
    qint64 armed_ns = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = elapsed.nsecsElapsed();
        late.push_back(double(now - armed_ns) / 1e6 - timer_period_ms);
        armed_ns = now;
        timer.start(timer_period_ms);
    });
    elapsed.start();
    timer.start(timer_period_ms);
    run_message_loop(duration_ms);
    return late;
}

// When the latest shot fired, in ms after the timer was first armed.
double latest_shot_at_ms(const std::vector<double>& late)
{
    const auto latest = std::max_element(late.begin(), late.end());
    double at = 0.0;
    for (auto shot = late.begin(); shot != late.end() && shot <= latest; ++shot)
        at += timer_period_ms + *shot;
    return at;
}

double processor_seconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string format_ms(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", ms);
    return text;
}

bench_row lateness_row(const std::string& figure, double measured, const std::string& statistic, double goal,
                       const std::string& idle)
{
    bench_row row;
    row.figure = figure;
    row.measured = measured;
    row.unit = "ms";
    row.statistic = statistic;
    row.floor_basis = "none: the goal is absolute";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = goal;
    row.note = "idle window, same timer: " + idle;
    return row;
}

// Figure: a sonar-limited run whose readings stay above the limit, both readouts live.
int responsiveness(const std::string& rows_path)
{
    sim_options options;
    options.front_readings = {100};
    window_fixture fixture(options);
    TForm1& form = fixture.form();
    if (!connect_for_a_run(fixture, {.limit = QStringLiteral("30"), .update_sonar = true, .update_length = true}))
        return std::fprintf(stderr, "bench_drive: the window could not be prepared\n"), 1;

    const std::vector<double> idle = timer_lateness(sonar_run_ms);
    const int telegrams_before = fixture.brick().telegram_count();
    window_fixture::click(form.fwd);
    const std::vector<double> running = timer_lateness(sonar_run_ms);
    const bool ran = fixture.brick().motor_power(0) != 0 && !form.fwd->isEnabled()
        && form.distance_front->text() == QStringLiteral("100");
    const int telegrams = fixture.brick().telegram_count() - telegrams_before;
    window_fixture::click(form.stop);
    if (!ran || !QTest::qWaitFor([&] { return form.fwd->isEnabled(); }, wait_limit_ms))
        return std::fprintf(stderr, "bench_drive: the sonar-limited run did not run and end\n"), 1;

    const std::string statistic = "of " + std::to_string(running.size()) + " shots";
    const std::string idle_text = "p99 " + format_ms(percentile(idle, 99)) + ", max " + format_ms(largest(idle));
    std::vector<bench_row> rows = {
        lateness_row("UI 10 ms timer lateness in a sonar-limited run, p99", percentile(running, 99),
                     "p99 " + statistic, 5, idle_text),
        lateness_row("UI 10 ms timer lateness in a sonar-limited run, max", largest(running), "max " + statistic,
                     16, idle_text),
    };
    rows[0].note += "; " + std::to_string(telegrams) + " telegrams in the run's " + std::to_string(sonar_run_ms)
        + " ms";
    rows[1].note += "; the latest shot fired " + format_ms(latest_shot_at_ms(running)) + " after the press";
    return write_rows(rows_path, rows) ? 0 : 1;
}

// Figure: processor time of the whole process while a free run is held with
// no readouts, less the same time idle.
int free_run_cpu(const std::string& rows_path)
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    if (!connect_for_a_run(fixture, {.update_sonar = false, .update_length = false}))
        return std::fprintf(stderr, "bench_drive: the window could not be prepared\n"), 1;

    std::vector<double> per_second, idle_per_second;
    for (int round = 0; round < free_run_rounds; ++round) {
        double before = processor_seconds();
        run_message_loop(held_seconds * 1000);
        const double idle = processor_seconds() - before;

        QTest::mousePress(form.fwd, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return fixture.brick().motor_power(0) != 0; }, wait_limit_ms))
            return std::fprintf(stderr, "bench_drive: the free run did not start the motor\n"), 1;
        before = processor_seconds();
        run_message_loop(held_seconds * 1000);
        const double held = processor_seconds() - before;
        QTest::mouseRelease(form.fwd, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return fixture.brick().motor_power(0) == 0; }, wait_limit_ms))
            return std::fprintf(stderr, "bench_drive: the free run did not stop the motor\n"), 1;

        per_second.push_back((held - idle) / held_seconds);
        idle_per_second.push_back(idle / held_seconds);
    }
    bench_row row;
    row.figure = "processor time of a held free run, per second held";
    row.measured = median(per_second);
    row.unit = "s/s";
    row.statistic = "median of " + std::to_string(free_run_rounds) + " holds of " + std::to_string(held_seconds)
        + " s";
    row.floor_basis = "none: the goal is absolute";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = 0.02;
    char idle[64];
    std::snprintf(idle, sizeof idle, "idle baseline %.4f s/s subtracted", median(idle_per_second));
    row.note = idle;
    return write_rows(rows_path, {row}) ? 0 : 1;
}

// Figure: from the mouse release on fwd to the stop telegram seen by the brick.
int release_to_stop(const std::string& rows_path)
{
    // Before the fixture: the brick's thread may still call the observer until the fixture ends.
    std::atomic<int> runs{0};
    std::atomic<clock_type::rep> stopped_at{0};
    window_fixture fixture;
    TForm1& form = fixture.form();
    if (!connect_for_a_run(fixture, {.update_sonar = false, .update_length = false}))
        return std::fprintf(stderr, "bench_drive: the window could not be prepared\n"), 1;

    fixture.brick().on_telegram([&](const sim_brick::bytes& t) {
        constexpr std::size_t output_state_size = 15;
        if (t.size() != output_state_size || t[3] != 0x04)
            return;
        if (t[5] == 0)
            stopped_at = clock_type::now().time_since_epoch().count();
        else
            ++runs;
    });

    std::vector<double> samples;
    for (int i = 0; i < releases; ++i) {
        const int runs_before = runs;
        stopped_at = 0;
        QTest::mousePress(form.fwd, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return runs > runs_before; }, wait_limit_ms))
            return std::fprintf(stderr, "bench_drive: the free run did not start the motor\n"), 1;
        run_message_loop(50); // the run settles into its passes
        const clock_type::time_point released = clock_type::now();
        QTest::mouseRelease(form.fwd, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return stopped_at != 0; }, wait_limit_ms))
            return std::fprintf(stderr, "bench_drive: no stop telegram after the release\n"), 1;
        const clock_type::time_point stopped{clock_type::duration(stopped_at.load())};
        samples.push_back(std::chrono::duration<double, std::milli>(stopped - released).count());
        run_message_loop(20);
    }

    bench_row row;
    row.figure = "release of fwd to stop telegram at the brick, p99";
    row.measured = percentile(samples, 99);
    row.unit = "ms";
    row.statistic = "p99 of " + std::to_string(samples.size());
    row.floor_basis = "none: the goal is absolute";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = 10;
    row.note = "median " + format_ms(median(samples)) + ", max " + format_ms(largest(samples));
    return write_rows(rows_path, {row}) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    QApplication application(argc, argv);
    const std::map<std::string, std::function<int(const std::string&)>> figures = {
        {"responsiveness", responsiveness},
        {"free_run_cpu", free_run_cpu},
        {"release_to_stop", release_to_stop},
    };
    const auto figure = argc == 2 ? figures.find(argv[1]) : figures.end();
    if (figure == figures.end()) {
        std::fprintf(stderr, "usage: bench_drive responsiveness|free_run_cpu|release_to_stop [--rows=PATH]\n");
        return 2;
    }
    return figure->second(rows_path);
}
