// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the operator's input while a click's exchanges run, made through
// the window system (X events on a display of the test's own) against a slow
// simulated brick: presses and clicks made meanwhile are dropped, never played
// onto the controls once the click is over, while the release of a drive
// button held from before still ends its run at once.
#include "drive_run_support.h"

#include "bitmap_button.h"
#include "memo.h"
#include "x_input.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class tst_click_input : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void click_on_greyed_forward_during_connect_starts_no_run();
    void double_click_on_connect_leaves_it_connected();
    void release_during_a_click_ends_the_held_run();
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

} // namespace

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
        released_within_the_click = released;
    });
    QTRY_VERIFY_WITH_TIMEOUT(released, run_timeout_ms);
    QVERIFY(runs_end(form, run_timeout_ms));
    QVERIFY2(released_within_the_click, "the release waited for the click's end");
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

QTEST_MAIN(tst_click_input)
#include "tst_click_input.moc"
