// SPDX-License-Identifier: GPL-3.0-or-later
// A brick that goes away or falls silent, through the window against the
// simulated brick: a line that hangs up takes the window to the Disconnected
// state with "Connection lost" and ends every run; a brick that stops
// answering yields no new readings and stops a sonar-limited run; the window
// keeps answering throughout; and a device that comes back under the same COM
// name is reached by the next Connect.
#include "brick_plays.h"
#include "fault_support.h"
#include "window_states.h"

#include "bitmap_button.h"
#include "memo.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <functional>

class tst_link_loss : public QObject {
    Q_OBJECT

private slots:
    void brick_goes_away_or_falls_silent_data();
    void brick_goes_away_or_falls_silent();
    void owed_stop_reaches_the_brick_data();
    void owed_stop_reaches_the_brick();
    void busy_sensor_holds_no_click_data();
    void busy_sensor_holds_no_click();
    void stop_lost_on_a_lossy_line_is_sent_again_data();
    void stop_lost_on_a_lossy_line_is_sent_again();
};

namespace {

// Long enough for a run on a silent line to end, also under a sanitizer.
constexpr int run_timeout_ms = 60000;
// The window may block on the link for one missing reply (half a second) and a
// connect's pause; waiting for one per exchange of a click would take seconds.
constexpr qint64 answering_pause_bound_ms = 1200;
// A free run is held this long after its brick falls silent.
constexpr int held_in_silence_ms = 2000;
// Between two clicks of the operator's.
constexpr int operator_pause_ms = 100;

const QString connection_ok = QStringLiteral("Connection OK!");
const QString connection_lost = QStringLiteral("Connection lost");

using fault_play = std::function<void(window_fixture&)>;

// Every telegram named as a step: "battery", "mode 01" (input mode of that
// port), "measure 01", "fetch 01" (asks for the distance register), "status 01",
// "read 01", "off 01", "tone", "length", and the motor's "run 46" and "stop".
QStringList every_step(const QStringList& telegrams)
{
    QStringList story;
    for (const QString& telegram : telegrams) {
        const QStringList b = telegram.split(QLatin1Char(' '));
        const QString code = b.value(3);
        const QString port = b.value(4);
        if (code == QLatin1String("0B"))
            story << QStringLiteral("battery");
        else if (code == QLatin1String("05"))
            story << QStringLiteral("mode ") + port;
        else if (code == QLatin1String("0F") && telegram.endsWith(QLatin1String("41 01")))
            story << QStringLiteral("measure ") + port;
        else if (code == QLatin1String("0F") && telegram.endsWith(QLatin1String("41 00")))
            story << QStringLiteral("off ") + port;
        else if (code == QLatin1String("0F") && telegram.endsWith(QLatin1String("02 42")))
            story << QStringLiteral("fetch ") + port;
        else if (code == QLatin1String("0E"))
            story << QStringLiteral("status ") + port;
        else if (code == QLatin1String("10"))
            story << QStringLiteral("read ") + port;
        else if (code == QLatin1String("03"))
            story << QStringLiteral("tone");
        else
            story << drive_story({telegram});
    }
    return story;
}

// What a sensor's initialise sends to a brick that does not answer: each of
// its three readings ends at the status query that got no reply.
QStringList silent_initialise(const QString& port)
{
    QStringList steps{QStringLiteral("mode ") + port};
    for (int reading = 0; reading < 3; ++reading)
        steps << QStringLiteral("measure ") + port << QStringLiteral("status ") + port;
    return steps << QStringLiteral("off ") + port;
}

// Connected, limit set, both readouts live; the log of telegrams starts here.
void connected(window_fixture& fixture, const QString& limit)
{
    QVERIFY(connect_for_a_faulty_run(fixture, limit));
}

// A run drives and has shown its first readings: a free run held, a
// sonar-limited run started by a click.
void driving(window_fixture& fixture, const QString& limit)
{
    connected(fixture, limit);
    const bool sonar = limit != QLatin1String("0");
    TForm1& form = fixture.form();
    QVERIFY(press_until_driving(fixture, form.fwd, sonar, run_timeout_ms));
    QTRY_COMPARE_WITH_TIMEOUT(form.show_length->text(), QStringLiteral("10"), run_timeout_ms);
}

void hang_up(window_fixture& fixture)
{
    fixture.server().hang_up();
}

// The brick answers its next answered telegrams; it carries out every one
// after them but answers none.
void silent_after(window_fixture& fixture, int answered)
{
    fixture.brick().set_silent_after(fixture.brick().telegram_count() + answered);
}

// While the line is down the COM name leads nowhere. Once it is back, Connect
// reaches the same brick; a motor a run had started still turns there, as it
// was last told, and gets its stop right after the battery query. A run
// started then drives and stops the motor.
void check_device_returns(window_fixture& fixture, bool drove)
{
    TForm1& form = fixture.form();
    fixture.click_connect();
    QCOMPARE(form.output->text(), QStringLiteral("COM-PORT NOT OK"));
    QCOMPARE(fixture.brick().motor_power(0), drove ? 70 : 0);

    fixture.server().come_back();
    fixture.clear_telegrams();
    fixture.click_connect();
    check_connected(form);
    const QStringList connect_opening =
        drove ? QStringList{"battery", "stop", "mode 01"} : QStringList{"battery", "mode 01"};
    QCOMPARE(every_step(fixture.telegrams()).mid(0, connect_opening.size()), connect_opening);
    QCOMPARE(fixture.brick().motor_power(0), 0);

    set_limit(form, QStringLiteral("0"));
    fixture.clear_telegrams();
    QVERIFY(press_until_driving(fixture, form.fwd, false, run_timeout_ms));
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(runs_end(form, run_timeout_ms));
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

// The run telegram of power 70 on port A, as a brick that an earlier session
// left driving got it.
const fixture_brick::bytes run_70_on_a{0x0D, 0x00, 0x80, 0x04, 0x00, 0x46, 0x07, 0x01, 0x64, 0x20, 0, 0, 0, 0, 0};

// A held free run that sends nothing while held (both Update boxes
// unchecked), so that only its release meets the line.
void holding_a_quiet_free_run(window_fixture& f)
{
    QVERIFY(connect_for_a_run(f, {.update_length = false}));
    QVERIFY(press_until_driving(f, f.form().fwd, false, run_timeout_ms));
}

// The line hangs up and the release follows before the window's next look at it.
void released_on_a_hung_up_line(window_fixture& f)
{
    holding_a_quiet_free_run(f);
    hang_up(f);
    QTest::mouseRelease(f.form().fwd, Qt::LeftButton);
}

// Steps with each run of one repeated step told once: busy polling asks as
// often as the time allows.
QStringList without_repeats(const QStringList& steps)
{
    QStringList once;
    for (const QString& step : steps)
        if (once.isEmpty() || once.last() != step)
            once << step;
    return once;
}

} // namespace

Q_DECLARE_METATYPE(fault_play)

void tst_link_loss::brick_goes_away_or_falls_silent_data()
{
    QTest::addColumn<fault_play>("play");
    QTest::addColumn<QString>("status");
    // The telegrams the brick received from the fault's start: every one, or
    // the motor's only where a run's readings repeat.
    QTest::addColumn<bool>("motor_only");
    QTest::addColumn<QStringList>("telegrams");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("length");

    const QString free_run = QStringLiteral("0");
    const QString sonar_run = QStringLiteral("20");
    const QStringList driven_only{"run 46"};
    const QStringList driven_and_stopped{"run 46", "stop"};
    const QStringList nothing;

    // A line that hangs up: nothing more reaches the brick, the window is
    // disconnected, and the last good readings stay shown.
    QTest::newRow("hang-up while idle")
        << fault_play([](window_fixture& f) { connected(f, QStringLiteral("0")); hang_up(f); })
        << connection_lost << false << nothing << "-" << "-";
    QTest::newRow("hang-up during a free run")
        << fault_play([free_run](window_fixture& f) {
               driving(f, free_run);
               hang_up(f);
               // The window lets go of the held button as it locks it.
               QTRY_VERIFY_WITH_TIMEOUT(!f.form().fwd->isEnabled(), run_timeout_ms);
               QTest::mouseRelease(f.form().fwd, Qt::LeftButton);
           })
        << connection_lost << true << driven_only << "100" << "10";
    QTest::newRow("hang-up during a sonar-limited run")
        << fault_play([sonar_run](window_fixture& f) { driving(f, sonar_run); hang_up(f); })
        << connection_lost << true << driven_only << "100" << "10";
    QTest::newRow("hang-up during connect, after the battery reply")
        << fault_play([](window_fixture& f) {
               f.brick().set_hangup_after(f.brick().telegram_count() + 1);
               f.clear_telegrams();
               f.click_connect();
           })
        << connection_lost << false << QStringList{"battery"} << "-" << "-";

    // A brick that stops answering but still carries out telegrams: the
    // window stays connected, a missing distance counts as 0 and stops a
    // sonar-limited run, and every readout keeps the last value the brick gave.
    QTest::newRow("replies stop during a free run")
        << fault_play([free_run](window_fixture& f) {
               driving(f, free_run);
               f.brick().set_silent(true);
               QTest::qWait(held_in_silence_ms);
               QTest::mouseRelease(f.form().fwd, Qt::LeftButton);
           })
        << connection_ok << true << driven_and_stopped << "100" << "10";
    QTest::newRow("replies stop during a sonar-limited run")
        << fault_play([sonar_run](window_fixture& f) { driving(f, sonar_run); f.brick().set_silent(true); })
        << connection_ok << true << driven_and_stopped << "100" << "10";
    QTest::newRow("replies cut short during a sonar-limited run")
        << fault_play([sonar_run](window_fixture& f) { driving(f, sonar_run); f.brick().set_cut_replies(5); })
        << connection_ok << true << driven_and_stopped << "100" << "10";
    // Every telegram of the connect still goes out, in its order; none waits
    // for a reply once one has not come.
    QTest::newRow("replies stop after the battery reply of a connect")
        << fault_play([](window_fixture& f) {
               silent_after(f, 1);
               f.clear_telegrams();
               f.click_connect();
           })
        << connection_ok << false
        << QStringList{"battery"} + silent_initialise("01") + silent_initialise("00") + QStringList{"tone"}
        << "-" << "-";
    QTest::newRow("replies cut short after the battery reply of a connect")
        << fault_play([](window_fixture& f) {
               cut_replies_after(f.brick(), 1, 5);
               f.clear_telegrams();
               f.click_connect();
           })
        << connection_ok << false
        << QStringList{"battery"} + silent_initialise("01") + silent_initialise("00") + QStringList{"tone"}
        << "-" << "-";
    QTest::newRow("replies stop, then a sensor port change")
        << fault_play([](window_fixture& f) {
               connected(f, QStringLiteral("0"));
               f.brick().set_silent(true);
               f.form().back_port->setFocus();
               QTest::keyClick(f.form().back_port, Qt::Key_Home);
               f.wait_for_clicks();
           })
        << connection_ok << false << silent_initialise("00") << "-" << "-";
    QTest::newRow("replies stop, then the Update buttons")
        << fault_play([](window_fixture& f) {
               connected(f, QStringLiteral("0"));
               f.click(f.form().get_length);
               f.brick().set_silent(true);
               f.click(f.form().get_distance_front);
               QTest::qWait(operator_pause_ms);
               f.click(f.form().get_length);
           })
        << connection_ok << false << QStringList{"length", "measure 00", "status 00", "length"} << "-" << "10";
}

void tst_link_loss::brick_goes_away_or_falls_silent()
{
    QFETCH(fault_play, play);
    QFETCH(QString, status);
    QFETCH(bool, motor_only);
    QFETCH(QStringList, telegrams);
    QFETCH(QString, distance);
    QFETCH(QString, length);
    window_fixture fixture(still_model({100}));
    TForm1& form = fixture.form();
    fixture.brick().set_block_tacho_count(0, faulty_run_tacho_count);
    ui_watch watch(form.battery_level);

    play(fixture);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(form.output->text(), status, run_timeout_ms);
    QVERIFY(runs_end(form, run_timeout_ms));
    const QStringList sent = fixture.telegrams();
    // A stop the silent brick never confirmed is sent again while the window waits.
    QCOMPARE(motor_only ? without_repeats(motor_story(sent)) : every_step(sent), telegrams);
    QCOMPARE(form.distance_front->text(), distance);
    QCOMPARE(form.show_length->text(), length);
    QTRY_VERIFY_WITH_TIMEOUT(form.button_con->isEnabled() && form.front_port->isEnabled(), run_timeout_ms);
    const QString stall = watch.stall(answering_pause_bound_ms);
    QVERIFY2(stall.isEmpty(), qPrintable(stall));

    if (status == connection_lost) {
        check_disconnected(form, connection_lost);
        check_device_returns(fixture, telegrams.contains(QStringLiteral("run 46")));
    } else {
        check_connected(form);
        clear_faults(fixture.brick());
        check_readouts_follow_the_brick(fixture);
    }
}

// A stop that never reached the brick stays owed, across any number of losses
// and connects, until a stop write to that brick succeeds: the first connect
// that gets the stop out leaves the motor still.
void tst_link_loss::owed_stop_reaches_the_brick_data()
{
    QTest::addColumn<fault_play>("play");
    // Connects that find the brick and lose the line right after its battery reply.
    QTest::addColumn<int>("connects_lost_after_battery");

    QTest::newRow("free run with nothing to show, released on a line that hung up")
        << fault_play(released_on_a_hung_up_line) << 0;
    QTest::newRow("the owed stop's own write fails: the line drops after the battery reply")
        << fault_play(released_on_a_hung_up_line) << 1;
    QTest::newRow("the owed stop's write fails at two connects in turn")
        << fault_play(released_on_a_hung_up_line) << 2;
    // The list taking the focus ends the press: its stop is written just as the
    // line hangs up, and dies in the line's buffer.
    QTest::newRow("a stop written just before the hang-up, then the motor list moved to B")
        << fault_play([](window_fixture& f) {
               holding_a_quiet_free_run(f);
               f.form().motor_port->setFocus();
               QTest::keyClick(f.form().motor_port, Qt::Key_Down);
               f.wait_for_clicks();
               hang_up(f);
               QTest::mouseRelease(f.form().fwd, Qt::LeftButton);
           })
        << 1;
    QTest::newRow("Stop on a line that hung up, a motor left turning")
        << fault_play([](window_fixture& f) {
               connected(f, QStringLiteral("0"));
               f.brick().handle(run_70_on_a);
               hang_up(f);
               f.click(f.form().stop);
           })
        << 1;
    QTest::newRow("Disconnect on a line that hung up during a free run")
        << fault_play([](window_fixture& f) {
               holding_a_quiet_free_run(f);
               hang_up(f);
               f.click(f.form().button_con);
               QTest::mouseRelease(f.form().fwd, Qt::LeftButton);
           })
        << 1;
}

void tst_link_loss::owed_stop_reaches_the_brick()
{
    QFETCH(fault_play, play);
    QFETCH(int, connects_lost_after_battery);
    window_fixture fixture(still_model({100}));
    TForm1& form = fixture.form();
    fixture_brick& brick = fixture.brick();

    play(fixture);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(runs_end(form, run_timeout_ms));
    QTRY_VERIFY_WITH_TIMEOUT(!form.fwd->isEnabled(), run_timeout_ms);
    // A stop written just before the hang-up dies in the line's buffer only
    // when the brick hangs up before it reads it: on a slow machine (a
    // sanitizer build) or a brick served over a local connection (under
    // Wine) it may read it first, and then nothing is owed.
    if (brick.motor_power(0) == 0
        && QByteArray(QTest::currentDataTag()).startsWith("a stop written just before the hang-up"))
        QSKIP("the brick read the stop before it hung up");
    QCOMPARE(brick.motor_power(0), 70);

    for (int lost = 0; lost < connects_lost_after_battery; ++lost) {
        fixture.server().come_back();
        brick.set_hangup_after(brick.telegram_count() + 1);
        fixture.clear_telegrams();
        fixture.click_connect();
        QTRY_COMPARE_WITH_TIMEOUT(form.output->text(), connection_lost, run_timeout_ms);
        QCOMPARE(every_step(fixture.telegrams()), QStringList{"battery"});
        QCOMPARE(brick.motor_power(0), 70);
    }

    fixture.server().come_back();
    fixture.clear_telegrams();
    fixture.click_connect();
    check_connected(form);
    QCOMPARE(every_step(fixture.telegrams()).mid(0, 3), (QStringList{"battery", "stop", "mode 01"}));
    QCOMPARE(brick.motor_power(0), 0);
}

// A sensor that answers busy for good costs a click what a missing reply
// costs, once: the rest of the click's replies are given up on, and the
// window never pauses for a second. Nor does it for a brick that answers
// every query, slowly and busily.
void tst_link_loss::busy_sensor_holds_no_click_data()
{
    QTest::addColumn<fault_play>("play");
    QTest::addColumn<QStringList>("telegrams");

    QTest::newRow("Connect")
        << fault_play([](window_fixture& f) {
               f.brick().set_stay_busy(true);
               f.clear_telegrams();
               f.click_connect();
           })
        << QStringList{"battery"} + silent_initialise("01") + silent_initialise("00") + QStringList{"tone"};
    QTest::newRow("a sensor port change")
        << fault_play([](window_fixture& f) {
               connected(f, QStringLiteral("0"));
               f.brick().set_stay_busy(true);
               f.form().back_port->setFocus();
               QTest::keyClick(f.form().back_port, Qt::Key_Home);
               f.wait_for_clicks();
           })
        << silent_initialise("00");
    QTest::newRow("the front Update button")
        << fault_play([](window_fixture& f) {
               connected(f, QStringLiteral("0"));
               f.brick().set_stay_busy(true);
               f.click(f.form().get_distance_front);
           })
        << QStringList{"measure 00", "status 00"};

    // A sensor busy a few times after each write, on a 19200-baud line whose
    // replies each come 15 ms late: every reply arrives, but a connect's six
    // readings would take over a second. The click's budget gives up on the
    // rest; how far it got depends on the timing, so the telegrams are not compared.
    const auto slow_and_busy = [](window_fixture& f) {
        f.brick().set_line_rate(19200);
        f.brick().set_busy_polls(4);
        f.brick().set_reply_delay(15);
    };
    QTest::newRow("Connect, slow and busy")
        << fault_play([slow_and_busy](window_fixture& f) {
               slow_and_busy(f);
               f.click_connect();
           })
        << QStringList{};
    QTest::newRow("a sensor port change, slow and busy")
        << fault_play([slow_and_busy](window_fixture& f) {
               connected(f, QStringLiteral("0"));
               slow_and_busy(f);
               f.form().back_port->setFocus();
               QTest::keyClick(f.form().back_port, Qt::Key_Home);
               f.wait_for_clicks();
           })
        << QStringList{};
    QTest::newRow("the front Update button, slow and busy")
        << fault_play([slow_and_busy](window_fixture& f) {
               connected(f, QStringLiteral("0"));
               slow_and_busy(f);
               f.click(f.form().get_distance_front);
           })
        << QStringList{};
}

void tst_link_loss::busy_sensor_holds_no_click()
{
    QFETCH(fault_play, play);
    QFETCH(QStringList, telegrams);
    window_fixture fixture(still_model({100}));
    TForm1& form = fixture.form();
    ui_watch watch(form.battery_level);

    play(fixture);
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(operator_pause_ms);
    const QString stall = watch.stall(answering_pause_bound_ms);
    QVERIFY2(stall.isEmpty(), qPrintable(stall));
    check_connected(form);
    if (!telegrams.isEmpty())
        QCOMPARE(without_repeats(every_step(fixture.telegrams())), telegrams);
}

void tst_link_loss::stop_lost_on_a_lossy_line_is_sent_again_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("free run released in the fade") << QStringLiteral("0");
    QTest::newRow("sonar-limited run stopped in the fade") << QStringLiteral("20");
}

// For a while the line loses every telegram both ways, as a radio fade that
// drops rather than buffers; the run's stop dies in it while the window stays
// connected. The window tells that the brick is not answering, and the stop
// goes out again until the brick, back, confirms it.
void tst_link_loss::stop_lost_on_a_lossy_line_is_sent_again()
{
    QFETCH(QString, limit);
    window_fixture fixture(still_model({100}));
    TForm1& form = fixture.form();
    fixture_brick& brick = fixture.brick();
    driving(fixture, limit);
    if (QTest::currentTestFailed())
        return;
    brick.set_deaf(true);
    // Long enough for a pass to miss its reply, so the run knows the brick went quiet.
    QTest::qWait(800);
    if (limit == QLatin1String("0"))
        QTest::mouseRelease(form.fwd, Qt::LeftButton);
    else
        fixture.click(form.stop);
    QVERIFY(runs_end(form, run_timeout_ms));
    QTest::qWait(1200);
    QCOMPARE(brick.motor_power(0), 70);
    QCOMPARE(form.output->text(), connection_ok);
    QTRY_VERIFY_WITH_TIMEOUT(form.output->toolTip().contains(QLatin1String("not answering")), 5000);

    brick.set_deaf(false);
    QTRY_COMPARE_WITH_TIMEOUT(brick.motor_power(0), 0, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!form.output->toolTip().contains(QLatin1String("not answering")), 5000);
    QCOMPARE(form.output->text(), connection_ok);
    // Confirmed, the stop is sent no more.
    fixture.clear_telegrams();
    QTest::qWait(600);
    QCOMPARE(motor_story(fixture.telegrams()), QStringList{});
}

QTEST_MAIN(tst_link_loss)
#include "tst_link_loss.moc"
