// SPDX-License-Identifier: GPL-3.0-or-later
// The window over each link a brick is reached by (a wire, a Bluetooth serial
// link that sleeps after a quiet second, a USB adapter with its latency
// timer): a connect, an Update and a sonar-limited run after a quiet line
// find the brick, and a brick that stops answering mid-run is still stopped.
#include "drive_run_support.h"
#include "fault_support.h"
#include "over_link_preset.h"

#include "bitmap_button.h"
#include "drive_thread.h"
#include "memo.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <thread>

namespace {

constexpr int run_timeout_ms = 15000;
const QString connection_ok = QStringLiteral("Connection OK!");

// Long enough for the Bluetooth link to fall asleep (after 1 s) and for the
// remote to count the line as quiet.
void let_the_line_go_quiet()
{
    QTest::qWait(1300);
}

void add_presets()
{
    QTest::addColumn<QString>("preset");
    for (const link_preset& p : link_presets())
        QTest::newRow(p.name) << QString::fromLatin1(p.name);
}

} // namespace

class tst_link_presets : public QObject {
    Q_OBJECT

private slots:
    void connect_after_quiet_data() { add_presets(); }
    void connect_after_quiet();
    void update_after_quiet_data() { add_presets(); }
    void update_after_quiet();
    void sonar_run_after_quiet_data() { add_presets(); }
    void sonar_run_after_quiet();
    void brick_that_stops_answering_mid_run_is_stopped_data() { add_presets(); }
    void brick_that_stops_answering_mid_run_is_stopped();
    void end_during_a_slow_first_pass_stops_at_once_data();
    void end_during_a_slow_first_pass_stops_at_once();
    void motor_list_picked_during_a_waking_pass_keeps_the_window_answering();
};

void tst_link_presets::connect_after_quiet()
{
    QFETCH(QString, preset);
    window_fixture fixture(over(preset.toLatin1().constData()));
    TForm1& form = fixture.form();
    let_the_line_go_quiet();
    fixture.click_connect();
    QCOMPARE(form.output->text(), connection_ok);
    QCOMPARE(form.battery_level->value(), 7800);
    QCOMPARE(form.button_con->text(), QStringLiteral("Disconnect"));
}

void tst_link_presets::update_after_quiet()
{
    QFETCH(QString, preset);
    window_fixture fixture(over(preset.toLatin1().constData()));
    TForm1& form = fixture.form();
    fixture.click_connect();
    QCOMPARE(form.output->text(), connection_ok);
    fixture.brick().set_block_tacho_count(0, 400);

    let_the_line_go_quiet();
    fixture.click(form.get_distance_front);
    QCOMPARE(form.distance_front->text(), QStringLiteral("120"));
    let_the_line_go_quiet();
    fixture.click(form.get_length);
    QCOMPARE(form.show_length->text(), QStringLiteral("10"));
    QCOMPARE(form.output->text(), connection_ok);
}

// The first reading of the run meets the sleeping link: it must still read
// the wall, so the run drives to the limit instead of stopping at once.
void tst_link_presets::sonar_run_after_quiet()
{
    QFETCH(QString, preset);
    window_fixture fixture(over(preset.toLatin1().constData()));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("110"), .update_sonar = true}));

    let_the_line_go_quiet();
    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(sonar_run_over(form, run_timeout_ms));

    const QStringList story = drive_story(fixture.telegrams());
    QVERIFY2(story.contains(QStringLiteral("run 46")), qPrintable(story.join(", ")));
    QCOMPARE(story.last(), QStringLiteral("stop"));
    const int last = form.distance_front->text().toInt();
    QVERIFY2(last > 100 && last <= 110, qPrintable(form.distance_front->text()));
    // The run drove: about 10 cm, the length read a little before the last distance.
    QVERIFY2(form.show_length->text().toInt() >= 5, qPrintable(form.show_length->text()));
    QCOMPARE(form.output->text(), connection_ok);
}

// Replies stop while the run drives: the run stops the motor by itself, soon,
// and the window stays connected.
void tst_link_presets::brick_that_stops_answering_mid_run_is_stopped()
{
    QFETCH(QString, preset);
    window_fixture fixture(over(preset.toLatin1().constData()));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("10")}));
    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) == 70, run_timeout_ms);
    QTest::qWait(200);

    QElapsedTimer muted;
    muted.start();
    fixture.brick().set_silent(true);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) == 0, run_timeout_ms);
    // Two seconds at most on a quiet machine; the bound leaves room for a busy one.
    QVERIFY2(muted.elapsed() < 3000, qPrintable(QString::number(muted.elapsed())));
    QVERIFY(sonar_run_over(form, run_timeout_ms));
    QCOMPARE(form.output->text(), connection_ok);
}

void tst_link_presets::end_during_a_slow_first_pass_stops_at_once_data()
{
    QTest::addColumn<sim_options>("options");
    QTest::addColumn<bool>("close");
    for (const bool close : {false, true}) {
        const char* end = close ? "window closed" : "button released";
        QTest::addRow("link waking in 1.3 s, %s", end) << slow_to_wake() << close;
        QTest::addRow("brick taking 0.4 s a reply, %s", end) << slow_brick(400) << close;
    }
}

// A tap of Forward after a quiet line, or the window closed while the button
// is held: the first pass waits for its replies, and the release or the close
// cuts that wait short, so the run writes its stop at once, well inside the
// time the program's end leaves it.
void tst_link_presets::end_during_a_slow_first_pass_stops_at_once()
{
    QFETCH(sim_options, options);
    QFETCH(bool, close);
    window_fixture fixture(options);
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("0"), .update_sonar = true}));

    let_the_line_go_quiet();
    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::qWait(100);
    if (close)
        form.FormClose();
    else
        QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(drive_thread::wait_for_all(drive_thread::stop_grace));

    QTRY_COMPARE_WITH_TIMEOUT(fixture.brick().motor_power(0), 0, run_timeout_ms);
    const QStringList motor = motor_story(fixture.telegrams());
    QVERIFY2(motor.size() == 0 || motor.last() == QStringLiteral("stop"), qPrintable(motor.join(", ")));
    if (close)
        QTest::mouseRelease(form.fwd, Qt::LeftButton);
}

// The motor list picked while a free run's first pass waits for a waking
// link. Moving the focus to the list lets go of Forward, so the run cuts its
// wait short and writes its stop; the pick takes the link off the window's
// thread. The window goes on answering, and the motor the run drove (port A)
// stands.
void tst_link_presets::motor_list_picked_during_a_waking_pass_keeps_the_window_answering()
{
    window_fixture fixture(slow_to_wake());
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("0"), .update_sonar = true}));

    let_the_line_go_quiet();
    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::qWait(100);
    QString stall;
    {
        ui_watch watch(form.battery_level);
        form.motor_port->setFocus();
        QTest::keyClick(form.motor_port, Qt::Key_End);
        window_fixture::wait_for_clicks();
        QTest::qWait(1500);
        stall = watch.stall(1000);
    }
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY2(stall.isEmpty(), qPrintable(stall));
    QCOMPARE(form.motor_port->currentText(), QStringLiteral("Port C"));
    QVERIFY(runs_end(form, run_timeout_ms));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.brick().motor_power(0), 0, run_timeout_ms);
    const QStringList motor = motor_story(fixture.telegrams());
    QVERIFY2(!motor.isEmpty() && motor.last() == QStringLiteral("stop"), qPrintable(motor.join(", ")));
}

QTEST_MAIN(tst_link_presets)
#include "tst_link_presets.moc"
