// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of a brick that goes away or falls silent, through the real window
// (offscreen) against the simulated brick: from the line's hang-up to
// "Connection lost" while idle and during a sonar-limited run, from the last
// reply to the stop telegram when the replies of a sonar-limited run stop, and
// how long a connect holds the UI thread when the brick falls silent after its
// battery reply.
// Usage: bench_link_loss [--rows=PATH]
#include "bench_row.h"
#include "message_loop.h"
#include "sample_stats.h"

#include "bitmap_button.h"
#include "memo.h"
#include "run_steps.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int hang_ups = 20;
constexpr int silences = 15;
constexpr int silent_connects = 9;
constexpr int wait_limit_ms = 10000;
const QString connection_lost = QStringLiteral("Connection lost");

// Runs the message loop until done() holds, looking every millisecond; false after wait_limit_ms.
bool run_message_loop_until(const std::function<bool()>& done)
{
    return wait_in_the_loop(done, wait_limit_ms);
}

bench_row bound_row(const std::string& figure, const std::vector<double>& samples, double goal_ms,
                    const std::string& note)
{
    bench_row row;
    row.figure = figure;
    row.measured = largest(samples);
    row.unit = "ms";
    row.statistic = "max of " + std::to_string(samples.size());
    row.floor_basis = "none: the goal is absolute";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = goal_ms;
    row.note = "median " + format_ms(median(samples), 1) + (note.empty() ? "" : "; " + note);
    return row;
}

// When the status memo came to read "Connection lost", or the epoch while it has not.
class lost_clock {
public:
    explicit lost_clock(memo* status)
    {
        QObject::connect(status, &QPlainTextEdit::textChanged, status, [this, status] {
            if (status->text() == connection_lost)
                at_ = clock_type::now();
        });
    }
    void reset() { at_ = {}; }
    bool seen() const { return at_ != clock_type::time_point{}; }
    clock_type::time_point at() const { return at_; }

private:
    clock_type::time_point at_{};
};

// Figure: from the line's hang-up to "Connection lost", each time on a fresh
// connection; start_run, when given, starts a run first.
std::vector<double> hang_up_to_lost(const std::function<bool(window_fixture&)>& start_run, bool* ok)
{
    sim_options options;
    options.front_readings = {100};
    options.counts_per_second_per_power = 0.0;
    window_fixture fixture(options);
    TForm1& form = fixture.form();
    lost_clock lost(form.output);
    std::vector<double> samples;
    *ok = false;
    for (int i = 0; i < hang_ups; ++i) {
        if (!connect_for_a_run(fixture, {.limit = QStringLiteral("30"), .update_sonar = true}))
            return std::fprintf(stderr, "bench_link_loss: the window did not connect\n"), samples;
        if (start_run && !start_run(fixture))
            return std::fprintf(stderr, "bench_link_loss: the run did not start\n"), samples;
        // A moment apart from the connect, as a line drops at any time.
        QTest::qWait(50 + 13 * i % 250);
        lost.reset();
        const clock_type::time_point hung_up = clock_type::now();
        fixture.server().hang_up();
        if (!run_message_loop_until([&] { return lost.seen(); }))
            return std::fprintf(stderr, "bench_link_loss: the window did not see the line go\n"), samples;
        samples.push_back(ms_between(hung_up, lost.at()));
        fixture.server().come_back();
        if (!run_message_loop_until([&] { return form.fwd->isEnabled() || form.front_port->isEnabled(); }))
            return std::fprintf(stderr, "bench_link_loss: the run did not end\n"), samples;
    }
    *ok = true;
    return samples;
}

// The motor may still turn as it was last told before a hang-up: stopped first,
// so the run is seen to start it.
bool start_sonar_run(window_fixture& fixture)
{
    window_fixture::click(fixture.form().stop);
    return run_message_loop_until([&] { return fixture.brick().motor_power(0) == 0; })
        && press_until_driving(fixture, fixture.form().fwd, true, wait_limit_ms);
}

// Figure: from the last reply the brick sent to the stop telegram it received,
// when the replies of a sonar-limited run stop.
std::vector<double> last_reply_to_stop(bool* ok)
{
    // Before the fixture: the brick's thread may call the observer until the fixture ends.
    std::atomic<clock_type::rep> last_reply{0};
    std::atomic<clock_type::rep> stopped{0};
    sim_options options;
    options.front_readings = {100};
    options.counts_per_second_per_power = 0.0;
    window_fixture fixture(options);
    TForm1& form = fixture.form();
    std::vector<double> samples;
    *ok = false;
    if (!connect_for_a_run(fixture, {.limit = QStringLiteral("30"), .update_sonar = true}))
        return std::fprintf(stderr, "bench_link_loss: the window did not connect\n"), samples;
    fixture.brick().on_exchange([&](const sim_exchange& e) {
        constexpr std::size_t output_state_size = 15;
        if (e.sent_count > 0)
            last_reply = e.replied.time_since_epoch().count();
        if (e.telegram.size() == output_state_size && e.telegram[3] == 0x04 && e.telegram[5] == 0)
            stopped = e.received.time_since_epoch().count();
    });
    for (int i = 0; i < silences; ++i) {
        if (!start_sonar_run(fixture))
            return std::fprintf(stderr, "bench_link_loss: the sonar-limited run did not start\n"), samples;
        stopped = 0; // the Stop click's own
        // The silence falls anywhere in a reading.
        QTest::qWait(100 + 7 * i % 50);
        fixture.brick().set_silent(true);
        if (!run_message_loop_until([&] { return stopped != 0 && form.fwd->isEnabled(); }))
            return std::fprintf(stderr, "bench_link_loss: the run did not stop\n"), samples;
        const clock_type::time_point replied{clock_type::duration(last_reply.load())};
        const clock_type::time_point stop{clock_type::duration(stopped.load())};
        samples.push_back(ms_between(replied, stop));
        fixture.brick().set_silent(false);
    }
    fixture.brick().on_exchange(nullptr);
    *ok = true;
    return samples;
}

// Figure: how long the Connect click holds the UI thread when the brick falls
// silent after its battery reply. The handler runs on the UI thread, so the
// whole click is one stretch in which the window does not answer.
std::vector<double> silent_connect_block(bool* ok)
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    std::vector<double> samples;
    *ok = false;
    for (int i = 0; i < silent_connects; ++i) {
        fixture.brick().set_silent_after(fixture.brick().telegram_count() + 1);
        const clock_type::time_point start = clock_type::now();
        fixture.click_connect();
        samples.push_back(ms_between(start, clock_type::now()));
        if (form.output->text() != QStringLiteral("Connection OK!"))
            return std::fprintf(stderr, "bench_link_loss: the silent brick was not connected\n"), samples;
        fixture.click_connect(); // disconnects
        fixture.brick().set_silent_after(-1);
        QTest::qWait(50);
    }
    *ok = true;
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    QApplication application(argc, argv);
    bool ok = false;
    std::vector<bench_row> rows;

    const std::vector<double> idle = hang_up_to_lost(nullptr, &ok);
    if (!ok)
        return 1;
    rows.push_back(bound_row("hang-up to \"Connection lost\", idle", idle, 1000,
                             "the window looks at the line every 250 ms"));
    const std::vector<double> running = hang_up_to_lost(start_sonar_run, &ok);
    if (!ok)
        return 1;
    rows.push_back(bound_row("hang-up to \"Connection lost\", sonar-limited run", running, 1000, ""));
    const std::vector<double> stop = last_reply_to_stop(&ok);
    if (!ok)
        return 1;
    rows.push_back(bound_row("last reply to stop telegram, replies stop in a sonar-limited run", stop, 2000,
                             "a missing reply is given up after 500 ms, and the rest of its pass does not wait"));
    const std::vector<double> block = silent_connect_block(&ok);
    if (!ok)
        return 1;
    rows.push_back(bound_row("UI thread held by a connect to a brick silent after its battery reply", block, 1000,
                             "one missing reply (500 ms) and the battery query's 80 ms pause"));
    return write_rows(rows_path, rows) ? 0 : 1;
}
