// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark: release to stop of a hold made through the window system (X
// input on an Xvfb of its own, where the window reads the hand): the mouse
// on Forward and Up, on an idle machine and with every core busy, Up
// released while a port list's drop-down has the keyboard, and a release the
// window never gets, which the hand's sampling alone ends. The figure is the
// time from the X release to the stop telegram reaching the brick.
// Usage: on_xvfb bench_hold [--rows=PATH]
#include "bench_row.h"
#include "sample_stats.h"

#include "bitmap_button.h"
#include "core_load.h"
#include "message_loop.h"
#include "motor_watch.h"
#include "run_steps.h"
#include "x_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int samples_per_figure = 40;
constexpr int wait_limit_ms = 3000;
// Far past what a figure takes: the load never outlives a stuck one for long.
constexpr std::chrono::seconds load_bound{90};

enum class hold_by { mouse, key, key_into_a_popup, key_release_lost };

// Eats the window's key releases, as a grab or a busy window system may lose
// them: the hand's sampling alone ends the hold.
class lost_releases : public QObject {
public:
    lost_releases() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::KeyRelease; }
};

const char* name_of(hold_by hold)
{
    switch (hold) {
    case hold_by::mouse: return "X release of the mouse on fwd";
    case hold_by::key: return "X release of Up";
    case hold_by::key_into_a_popup: return "X release of Up into a port list's open drop-down";
    default: return "X release of Up that the window never gets";
    }
}

bool popup_open(bool open)
{
    return QTest::qWaitFor([open] { return (QApplication::activePopupWidget() != nullptr) == open; }, wait_limit_ms);
}

// One hold and its release; the time from the release to the stop, none when
// the motor did not start or no stop came.
std::optional<double> release_once(window_fixture& fixture, motor_watch& motor, x_input& x, hold_by hold)
{
    TForm1& form = fixture.form();
    motor.clear();
    if (hold == hold_by::mouse) {
        x.move_to(form.fwd);
        x.press();
    } else {
        x.key_down(Qt::Key_Up);
    }
    if (!QTest::qWaitFor([&] { return motor.starts() > 0; }, wait_limit_ms))
        return std::nullopt;
    run_message_loop(50); // the run settles into its passes
    if (hold == hold_by::key_into_a_popup) {
        x.click(form.motor_port);
        if (!popup_open(true))
            return std::nullopt;
    }
    std::optional<lost_releases> eaten;
    if (hold == hold_by::key_release_lost)
        eaten.emplace();
    const motor_clock::time_point released = motor_clock::now();
    if (hold == hold_by::mouse)
        x.release();
    else
        x.key_up(Qt::Key_Up);
    const bool stopped = wait_in_the_loop([&] { return motor.stopped_at().has_value(); }, wait_limit_ms);
    if (hold == hold_by::key_into_a_popup) {
        x.key_down(Qt::Key_Escape);
        x.key_up(Qt::Key_Escape);
        popup_open(false);
        // The click gave the list the focus, where Up is the list's own.
        form.Button1->setFocus(Qt::TabFocusReason);
    }
    run_message_loop(20);
    if (!stopped)
        return std::nullopt;
    return ms_between(released, *motor.stopped_at());
}

std::optional<bench_row> figure(hold_by hold, bool loaded)
{
    motor_watch motor;
    window_fixture fixture;
    TForm1& form = fixture.form();
    if (!connect_for_a_run(fixture, {.update_sonar = false, .update_length = false}))
        return std::nullopt;
    motor.watch(fixture.brick());
    form.activateWindow();
    QWidget* focus = hold == hold_by::key_into_a_popup ? static_cast<QWidget*>(form.Button1) : form.update_length;
    if (!QTest::qWaitForWindowActive(&form))
        return std::nullopt;
    focus->setFocus(Qt::TabFocusReason);
    x_input x;
    std::optional<core_load> load;
    if (loaded)
        load.emplace(load_bound);

    std::vector<double> samples;
    while (static_cast<int>(samples.size()) < samples_per_figure) {
        const std::optional<double> sample = release_once(fixture, motor, x, hold);
        if (!sample)
            return std::nullopt;
        samples.push_back(*sample);
    }

    bench_row row;
    row.figure = std::string(name_of(hold)) + " to stop telegram at the brick, " + (loaded ? "every core busy" : "idle")
                 + ", p99";
    row.measured = percentile(samples, 99);
    row.unit = "ms";
    row.statistic = "p99 of " + std::to_string(samples.size());
    row.floor_basis = "none: the goal is absolute";
    row.kind = bench_row::goal_kind::value_below;
    // Idle as the offscreen figure; loaded or with the release lost, within
    // two of the hand's samples.
    row.goal = loaded || hold == hold_by::key_release_lost ? 50 : 10;
    row.note = "median " + format_ms(median(samples), 2) + ", max " + format_ms(largest(samples), 2);
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    QApplication application(argc, argv);
    if (!x_input().ok())
        return std::fprintf(stderr, "bench_hold: needs an X display with the XTest extension (run under on_xvfb)\n"), 2;
    std::vector<bench_row> rows;
    const struct {
        hold_by hold;
        bool loaded;
    } figures[] = {{hold_by::mouse, false}, {hold_by::key, false}, {hold_by::key_into_a_popup, false},
                   {hold_by::key_release_lost, false}, {hold_by::mouse, true}, {hold_by::key, true}};
    for (const auto& f : figures) {
        const std::optional<bench_row> row = figure(f.hold, f.loaded);
        if (!row)
            return std::fprintf(stderr, "bench_hold: %s: no run or no stop\n", name_of(f.hold)), 1;
        rows.push_back(*row);
    }
    return write_rows(rows_path, rows) ? 0 : 1;
}
