// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the operator's input while a click's exchanges run, made through
// the window system (X events on a display of the test's own) against a slow
// simulated brick: presses and clicks made meanwhile are dropped, never played
// onto the controls once the click is over, while the release of a drive
// button held from before still ends its run at once, and Stop, Escape and
// Exit get through at once.
#include "drive_run_support.h"

#include "bitmap_button.h"
#include "memo.h"
#include "over_link_preset.h"
#include "stop_arrival.h"
#include "x_input.h"

#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

class tst_click_input : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void click_on_greyed_forward_during_connect_starts_no_run();
    void double_click_on_connect_leaves_it_connected();
    void release_during_a_click_ends_the_held_run();
    void stop_goes_out_before_a_click_on_a_silent_brick();
    void stop_gets_through_a_click_data();
    void stop_gets_through_a_click();
};

namespace {

constexpr int run_timeout_ms = 15000;
// Each reply waits this long: Connect takes a second or more.
constexpr int slow_reply_ms = 150;

sim_options slow_brick()
{
    sim_options options;
    options.reply_delay_ms = slow_reply_ms;
    return options;
}

bool shows_connected(TForm1& form)
{
    return form.output->text() == QStringLiteral("Connection OK!") && form.button_con->isEnabled();
}

// Lets the window take the X events sent so far and the clicks they set going.
void settle()
{
    QTest::qWait(1500);
}

// How the operator stops while a click runs.
using stop_action = std::function<void(x_input&, TForm1&)>;

} // namespace

Q_DECLARE_METATYPE(stop_action)

void tst_click_input::initTestCase()
{
    QVERIFY2(x_input().ok(), "needs an X display with the XTest extension (run under on_xvfb)");
}

void tst_click_input::click_on_greyed_forward_during_connect_starts_no_run()
{
    window_fixture fixture(slow_brick());
    TForm1& form = fixture.form();
    x_input x;
    fixture.select_port(2);
    bool forward_greyed = false;
    bool busy_cursor = false;
    // Once Connect's exchanges are under way.
    QTimer::singleShot(300, [&] {
        forward_greyed = !form.fwd->isEnabled();
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busy_cursor = cursor && cursor->shape() == Qt::WaitCursor;
        x.click(form.fwd);
    });
    x.click(form.button_con);
    QTRY_VERIFY_WITH_TIMEOUT(shows_connected(form), run_timeout_ms);
    QVERIFY(forward_greyed);
    QVERIFY(busy_cursor);
    settle();
    QVERIFY(!QGuiApplication::overrideCursor());

    QCOMPARE(motor_story(fixture.telegrams()), QStringList());
    QVERIFY(runs_ended(form));
}

void tst_click_input::double_click_on_connect_leaves_it_connected()
{
    window_fixture fixture(slow_brick());
    TForm1& form = fixture.form();
    x_input x;
    fixture.select_port(2);
    x.click(form.button_con);
    x.click(form.button_con);
    QTRY_VERIFY_WITH_TIMEOUT(shows_connected(form), run_timeout_ms);
    settle();

    QVERIFY(shows_connected(form));
    QCOMPARE(form.button_con->text(), QStringLiteral("Disconnect"));
    QVERIFY(state().the_link.is_open());
}

// A click that comes while the button is held: the Update of the front
// distance, set going as the window's own timers and queued calls do.
void tst_click_input::release_during_a_click_ends_the_held_run()
{
    window_fixture fixture(slow_brick());
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = false, .update_length = false}));
    x_input x;
    x.move_to(form.fwd);
    x.press();
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);

    bool released = false;
    connect(form.fwd, &bitmap_button::mouse_up, this, [&released] { released = true; });
    bool released_within_the_click = false;
    QTimer::singleShot(0, &form, [&] {
        QTimer::singleShot(slow_reply_ms, [&x] { x.release(); });
        form.get_distance_frontClick();
        window_fixture::wait_for_clicks();
        released_within_the_click = released;
    });
    QTRY_VERIFY_WITH_TIMEOUT(released, run_timeout_ms);
    QVERIFY(runs_end(form, run_timeout_ms));
    QVERIFY2(released_within_the_click, "the release waited for the click's end");
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

// The operator lets go of Forward and at once clicks Update, on a brick gone
// silent after a quiet second: the click's reading would wait out the run's
// given-up reply and its own (3 s in all); it gives way, and the run's stop
// reaches the brick within the second its release promises.
void tst_click_input::stop_goes_out_before_a_click_on_a_silent_brick()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = false, .update_length = true}));
    // The line is quiet a second and more: its next reply may take a waking link's time.
    QTest::qWait(1300);
    fixture.brick().set_silent(true);
    x_input x;
    x.move_to(form.fwd);
    x.press();
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    QTest::qWait(50);
    const stop_arrival stop(fixture);
    const stop_arrival::clock::time_point released = stop_arrival::clock::now();
    x.release();
    x.click(form.get_distance_front);
    QTRY_VERIFY_WITH_TIMEOUT(stop.seen(), run_timeout_ms);
    QVERIFY(runs_end(form, run_timeout_ms));
    const long long release_to_stop = stop.ms_after(released);
    QVERIFY2(release_to_stop < 1000, qPrintable(QString::number(release_to_stop) + " ms"));
}

void tst_click_input::stop_gets_through_a_click_data()
{
    QTest::addColumn<stop_action>("act");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Escape") << stop_action([](x_input& x, TForm1&) {
        x.key_down(Qt::Key_Escape);
        x.key_up(Qt::Key_Escape);
    }) << false;
    QTest::newRow("a click on Stop") << stop_action([](x_input& x, TForm1& f) { x.click(f.stop); }) << false;
    QTest::newRow("a click on Exit") << stop_action([](x_input& x, TForm1& f) { x.click(f.Button1); }) << true;
}

// Up holds a quiet run over a Bluetooth link slow to wake; Update front is
// clicked, and its reading waits for the link to wake. 0.2 s into the click
// the operator stops: the click's waits give way, and the stop reaches the
// brick as soon as the link carries it, long before the click would have
// ended. Exit also closes the window, once the click is over.
void tst_click_input::stop_gets_through_a_click()
{
    QFETCH(stop_action, act);
    QFETCH(bool, closes);
    window_fixture fixture(slow_to_wake());
    TForm1& form = fixture.form();
    QVERIFY(connect_for_keys(fixture, form.update_length));
    x_input x;
    x.key_down(Qt::Key_Up);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    // The line goes quiet, and the link falls asleep.
    QTest::qWait(1300);

    const stop_arrival stop(fixture);
    stop_arrival::clock::time_point acted{};
    bool during_the_click = false;
    bool click_over = false;
    stop_arrival::clock::time_point click_ended{};
    QTimer::singleShot(0, &form, [&] {
        QTimer::singleShot(200, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            during_the_click = cursor && cursor->shape() == Qt::WaitCursor;
            acted = stop_arrival::clock::now();
            act(x, form);
        });
        form.get_distance_frontClick();
        window_fixture::wait_for_clicks();
        click_ended = stop_arrival::clock::now();
        click_over = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(click_over && stop.seen(), run_timeout_ms);
    x.key_up(Qt::Key_Up);
    QVERIFY(during_the_click);
    const long long act_to_stop = stop.ms_after(acted);
    const long long act_to_click_end
        = std::chrono::duration_cast<std::chrono::milliseconds>(click_ended - acted).count();
    qInfo("stop %lld ms, the click's end %lld ms after the operator's", act_to_stop, act_to_click_end);
    // The link's own floor is 1.1 s: it wakes 1.3 s after the click's first
    // telegram. Dropped, the stop came only with the key's release.
    QVERIFY2(act_to_stop < 3000, qPrintable(QString::number(act_to_stop) + " ms"));
    QVERIFY(runs_end(form, run_timeout_ms));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.brick().motor_power(0), 0, run_timeout_ms);
    if (closes)
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), run_timeout_ms);
    else
        QVERIFY(form.isVisible());
}

QTEST_MAIN(tst_click_input)
#include "tst_click_input.moc"
