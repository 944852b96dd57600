// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of the drive runs through the real window (offscreen) against the
// simulated brick: the UI thread's timer lateness during a live sonar-limited
// run, the processor time of a held free run, the time from releasing the
// drive button (the mouse, or Space held on it) to the stop telegram reaching
// the brick, and where a sonar-limited run on a line paced at 19200 baud
// leaves the model.
// Usage: bench_drive responsiveness|free_run_cpu|release_to_stop|key_release_to_stop|stop_at_limit [wire|bluetooth|usb] [--rows=PATH]
#include "bench_row.h"
#include "sample_stats.h"
#include "wire_floor.h"

#include "bitmap_button.h"
#include "link_presets.h"
#include "memo.h"
#include "message_loop.h"
#include "motor_watch.h"
#include "run_steps.h"
#include "sim_world.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int timer_period_ms = 10;
constexpr int sonar_run_ms = 5000;
constexpr int held_seconds = 4;
constexpr int free_run_rounds = 3;
constexpr int releases = 200;
constexpr int wait_limit_ms = 3000;
constexpr int stop_limit_cm = 30;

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
    const std::string idle_text = "p99 " + format_ms(percentile(idle, 99), 2) + ", max " + format_ms(largest(idle), 2);
    std::vector<bench_row> rows = {
        lateness_row("UI 10 ms timer lateness in a sonar-limited run, p99", percentile(running, 99),
                     "p99 " + statistic, 5, idle_text),
        lateness_row("UI 10 ms timer lateness in a sonar-limited run, max", largest(running), "max " + statistic,
                     16, idle_text),
    };
    rows[0].note += "; " + std::to_string(telegrams) + " telegrams in the run's " + std::to_string(sonar_run_ms)
        + " ms";
    rows[1].note += "; the latest shot fired " + format_ms(latest_shot_at_ms(running), 2) + " after the press";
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

// How the operator holds fwd down and lets go of it.
struct hold_and_release {
    std::string figure;
    std::function<void(TForm1&)> press;
    std::function<void(TForm1&)> release;
};

const hold_and_release by_mouse{
    "release of fwd to stop telegram at the brick, p99",
    [](TForm1& form) { QTest::mousePress(form.fwd, Qt::LeftButton); },
    [](TForm1& form) { QTest::mouseRelease(form.fwd, Qt::LeftButton); },
};

// Space held on the focused button; the key goes where the focus is, as the window system sends it.
const hold_and_release by_key{
    "release of Space on fwd to stop telegram at the brick, p99",
    [](TForm1& form) {
        form.fwd->setFocus();
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Space);
    },
    [](TForm1&) { QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space); },
};

// Figure: from the release of fwd (the mouse's, or a key's) to the stop telegram seen by the brick.
int release_to_stop(const std::string& rows_path, const hold_and_release& hold)
{
    motor_watch motor;
    window_fixture fixture;
    TForm1& form = fixture.form();
    if (!connect_for_a_run(fixture, {.update_sonar = false, .update_length = false}))
        return std::fprintf(stderr, "bench_drive: the window could not be prepared\n"), 1;
    motor.watch(fixture.brick());

    std::vector<double> samples;
    for (int i = 0; i < releases; ++i) {
        motor.clear();
        hold.press(form);
        if (!QTest::qWaitFor([&] { return motor.starts() > 0; }, wait_limit_ms))
            return std::fprintf(stderr, "bench_drive: the free run did not start the motor\n"), 1;
        run_message_loop(50); // the run settles into its passes
        const clock_type::time_point released = clock_type::now();
        hold.release(form);
        if (!QTest::qWaitFor([&] { return motor.stopped_at().has_value(); }, wait_limit_ms))
            return std::fprintf(stderr, "bench_drive: no stop telegram after the release\n"), 1;
        samples.push_back(ms_between(released, *motor.stopped_at()));
        run_message_loop(20);
    }

    bench_row row;
    row.figure = hold.figure;
    row.measured = percentile(samples, 99);
    row.unit = "ms";
    row.statistic = "p99 of " + std::to_string(samples.size());
    row.floor_basis = "none: the goal is absolute";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = 10;
    row.note = "median " + format_ms(median(samples), 2) + ", max " + format_ms(largest(samples), 2);
    return write_rows(rows_path, {row}) ? 0 : 1;
}

// What the brick took during a sonar-limited run, each at the moment its last
// byte arrived: the measurements it was asked for while the model drove, and
// the stop.
class run_telegrams {
public:
    void watch(sim_brick& brick)
    {
        brick.on_exchange([this](const sim_exchange& e) { note(e); });
    }
    void clear()
    {
        std::lock_guard guard(mutex_);
        driving_ = false;
        measurements_.clear();
        stop_.reset();
    }
    bool stopped() const
    {
        std::lock_guard guard(mutex_);
        return stop_.has_value();
    }
    // The time between measurements while the model drove, in ms.
    std::vector<double> cycles_ms() const
    {
        std::lock_guard guard(mutex_);
        std::vector<double> cycles;
        for (std::size_t i = 1; i < measurements_.size(); ++i)
            cycles.push_back(ms_between(measurements_[i - 1], measurements_[i]));
        return cycles;
    }
    // From the measurement that ended the run to the stop taking effect, in ms.
    double last_measurement_to_stop_ms() const
    {
        std::lock_guard guard(mutex_);
        return stop_ && !measurements_.empty() ? ms_between(measurements_.back(), *stop_) : 0.0;
    }

private:
    // Under the brick's lock, on its serving thread: only notes a time.
    void note(const sim_exchange& e)
    {
        const auto& t = e.telegram;
        const bool measurement = t.size() == 10 && t[3] == 0x0F && t[8] == 0x41 && t[9] == 0x01;
        const bool output_state = t.size() == 15 && t[3] == 0x04;
        std::lock_guard guard(mutex_);
        if (stop_)
            return;
        if (measurement && driving_)
            measurements_.push_back(e.received);
        else if (output_state && t[5] != 0x00)
            driving_ = true;
        else if (output_state)
            stop_ = e.received;
    }
    mutable std::mutex mutex_;
    bool driving_ = false;
    std::vector<clock_type::time_point> measurements_; // once the motor was started
    std::optional<clock_type::time_point> stop_;
};

struct stop_samples {
    double cm_per_second = 0;
    std::vector<double> past_limit_cm;
    std::vector<double> cycle_ms;
    std::vector<double> measurement_to_stop_ms;
};

// Sonar-limited runs forward toward the front wall, each from a start a
// little farther than the last, over more than the travel of one reading cycle,
// so the measurement that ends a run falls at every place within its cycle;
// where the world has the model once the stop took effect.
std::optional<stop_samples> runs_to_the_limit(window_fixture& fixture, run_telegrams& seen, int speed)
{
    constexpr int runs = 20;
    constexpr double start_cm = 40;
    constexpr double start_step_cm = 0.1;
    TForm1& form = fixture.form();
    form.speed->setValue(speed);
    stop_samples samples;
    for (int i = 0; i < runs; ++i) {
        fixture.brick().set_front_wall(start_cm + i * start_step_cm);
        seen.clear();
        window_fixture::click(form.fwd);
        const bool ended = QTest::qWaitFor([&] { return seen.stopped() && form.fwd->isEnabled(); }, 10'000);
        sim_snapshot world;
        fixture.brick().look(world);
        if (!ended || world.motor.power != 0)
            return std::nullopt;
        samples.past_limit_cm.push_back(stop_limit_cm - (world.front_wall_at_cm - world.model_at_cm));
        for (double cycle : seen.cycles_ms())
            samples.cycle_ms.push_back(cycle);
        samples.measurement_to_stop_ms.push_back(seen.last_measurement_to_stop_ms());
        run_message_loop(50);
    }
    samples.cm_per_second =
        speed * 10 * fixture.brick().options().counts_per_second_per_power * sim_world::cm_per_count;
    return samples;
}

bench_row stop_row(const std::string& over, int speed, const stop_samples& s)
{
    bench_row row;
    row.figure = "stop past a 30 cm limit " + over + ", speed " + std::to_string(speed);
    row.measured = largest(s.past_limit_cm);
    row.unit = "cm";
    row.statistic = "largest of " + std::to_string(s.past_limit_cm.size()) + " runs";
    row.floor_basis = "none: the goal is absolute; the world's true distance when the stop telegram arrived";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = 1.5;
    // The sensor gives whole centimetres: the measurement a cycle before the
    // one that ends a run read above the limit, so the model stood at least a
    // centimetre beyond the limit then.
    const double cycle_ms = median(s.cycle_ms);
    const double to_stop_ms = median(s.measurement_to_stop_ms);
    const double bound_cm = s.cm_per_second * (cycle_ms + to_stop_ms) / 1e3 - 1.0;
    char note[400];
    std::snprintf(note, sizeof note,
                  "median %.2f cm, least %.2f cm; at %.1f cm/s a reading every %.1f ms (median; longest %.1f ms), "
                  "the stop %.1f ms (median) after the measurement that ended the run: at most %.2f cm past with "
                  "the medians",
                  median(s.past_limit_cm), *std::min_element(s.past_limit_cm.begin(), s.past_limit_cm.end()),
                  s.cm_per_second, cycle_ms, largest(s.cycle_ms), to_stop_ms, bound_cm);
    row.note = note;
    return row;
}

// Figure: where the model stops past a 30 cm limit, the window's readouts as it
// starts (length live, distance not shown), at speeds 7 and 10; on a bare
// 19200-baud line, or over a link preset of the simulated brick.
int stop_at_limit(const std::string& rows_path, const char* preset_name)
{
    run_telegrams seen; // before the fixture: the brick's thread may call it until the fixture ends
    sim_options options;
    options.line_rate_baud = wire_baud;
    options.keep_transcript = false;
    std::string over = "at 19200 baud";
    if (preset_name) {
        const link_preset* preset = find_link_preset(preset_name);
        if (!preset)
            return std::fprintf(stderr, "bench_drive: no link %s\n", preset_name), 2;
        apply_link_preset(*preset, options);
        over = std::string("over the ") + preset_name + " link";
    }
    window_fixture fixture(options);
    if (!connect_for_a_run(fixture, {.limit = QString::number(stop_limit_cm)}))
        return std::fprintf(stderr, "bench_drive: the window could not be prepared\n"), 1;
    seen.watch(fixture.brick());

    std::vector<bench_row> rows;
    for (int speed : {7, 10}) {
        const std::optional<stop_samples> samples = runs_to_the_limit(fixture, seen, speed);
        if (!samples)
            return std::fprintf(stderr, "bench_drive: a sonar-limited run did not stop\n"), 1;
        rows.push_back(stop_row(over, speed, *samples));
    }
    return write_rows(rows_path, rows) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    QApplication application(argc, argv);
    const char* preset = argc == 3 ? argv[2] : nullptr;
    const std::map<std::string, std::function<int(const std::string&)>> figures = {
        {"responsiveness", responsiveness},
        {"free_run_cpu", free_run_cpu},
        {"release_to_stop", [](const std::string& rows) { return release_to_stop(rows, by_mouse); }},
        {"key_release_to_stop", [](const std::string& rows) { return release_to_stop(rows, by_key); }},
        {"stop_at_limit", [preset](const std::string& rows) { return stop_at_limit(rows, preset); }},
    };
    const bool preset_allowed = argc == 3 && std::string(argv[1]) == "stop_at_limit";
    const auto figure = argc == 2 || preset_allowed ? figures.find(argv[1]) : figures.end();
    if (figure == figures.end()) {
        std::fprintf(stderr, "usage: bench_drive responsiveness|free_run_cpu|release_to_stop|key_release_to_stop|stop_at_limit "
                             "[wire|bluetooth|usb] [--rows=PATH]\n");
        return 2;
    }
    return figure->second(rows_path);
}
