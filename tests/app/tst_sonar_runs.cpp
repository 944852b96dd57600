// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of sonar-limited runs through the window's real buttons against the
// simulated brick: where a run stops, what it shows, Stop, and the controls it
// locks and gives back.
#include "brick_plays.h"
#include "drive_run_support.h"

#include "bitmap_button.h"
#include "memo.h"
#include "unit_setting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

class tst_sonar_runs : public QObject {
    Q_OBJECT

private slots:
    void sonar_run_stops_at_the_limit_data();
    void sonar_run_stops_at_the_limit();
    void stop_at_the_limit_does_not_wait_for_the_last_length();
    void sonar_run_facing_the_limit_never_drives();
    void inch_sonar_run_shows_the_first_reading_in_full();
    void inch_box_during_a_run();
    void inch_box_refusing_the_limit_ends_the_run();
    void inch_box_switches_unit_and_limit_together_data();
    void inch_box_switches_unit_and_limit_together();
    void stop_ends_a_sonar_run();
    void stop_without_a_run_stops_the_motor();
    void older_runs_end_keeps_a_newer_runs_lock();
    void run_lock_hands_the_focus_to_stop_data();
    void run_lock_hands_the_focus_to_stop();
};

namespace {

constexpr int run_timeout_ms = 15000;

} // namespace

void tst_sonar_runs::sonar_run_stops_at_the_limit_data()
{
    QTest::addColumn<bool>("update_sonar");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("Update Sonar checked") << true << QStringList{"50", "35", "21", "20"};
    QTest::newRow("Update Sonar unchecked") << false << QStringList();
}

void tst_sonar_runs::sonar_run_stops_at_the_limit()
{
    QFETCH(bool, update_sonar);
    QFETCH(QStringList, shown);
    window_fixture fixture(paced(scripted({50, 35, 21, 20, 10})));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("20"), .update_sonar = update_sonar}));
    form.distance_front->setText(QStringLiteral("77"));
    const QStringList* texts = record_texts(form.distance_front);

    QTest::mousePress(form.fwd, Qt::LeftButton);
    check_sonar_run_lock(form, true);
    QVERIFY(!form.running_sonar_thread.expired());
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(sonar_run_over(form, run_timeout_ms));

    check_sonar_run_lock(form, false);
    const QStringList story{"measure 00", "run 46", "measure 00", "length", "measure 00",
                            "length", "measure 00", "length", "stop"};
    QCOMPARE(drive_story(fixture.telegrams()), story);
    QCOMPARE(*texts, shown);
    QCOMPARE(form.distance_front->text(), update_sonar ? QStringLiteral("20") : QStringLiteral("77"));
    QCOMPARE(state().last_distance.load(), 20.0f);
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

// The stop at the limit goes out behind the last length query, without
// waiting for its reply, and the length shown is still that reply's count.
// The query itself rides right behind the last distance's read, so the brick
// works on both replies at once: the stop follows the distance at once,
// sooner than the count's reply could have come had the run waited for it.
void tst_sonar_runs::stop_at_the_limit_does_not_wait_for_the_last_length()
{
    window_fixture fixture(scripted({50, 35, 20}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("20")}));
    constexpr int reply_delay_ms = 150;
    fixture.brick().set_reply_delay(reply_delay_ms);
    const std::shared_ptr<exchange_notes> notes = note_exchanges(fixture.brick());

    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(sonar_run_over(form, run_timeout_ms));

    const QStringList story{"measure 00", "run 46", "measure 00", "length", "measure 00", "length", "stop"};
    QCOMPARE(drive_story(fixture.telegrams()), story);
    const std::vector<noted_exchange> seen = notes->taken();
    QVERIFY(seen.size() >= 3);
    const noted_exchange& stop = seen.back();
    const noted_exchange& last_length = seen[seen.size() - 2];
    const noted_exchange& last_distance = seen[seen.size() - 3];
    QCOMPARE(stop.code, 0x04);
    QCOMPARE(last_length.code, 0x06);
    QCOMPARE(last_distance.code, 0x10);
    QVERIFY2(last_length.received_ms < last_distance.replied_ms, "the length query waited for the distance");
    QVERIFY2(stop.received_ms < last_distance.replied_ms + reply_delay_ms, "the stop waited for the count");
    QVERIFY(last_length.count > 0);
    QCOMPARE(form.show_length->text(), QString::fromStdString(travelled_length(last_length.count).text));
}

void tst_sonar_runs::sonar_run_facing_the_limit_never_drives()
{
    window_fixture fixture(scripted({60}, {15}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("15"), .update_sonar = true}));

    QTest::mousePress(form.rev, Qt::LeftButton);
    QTest::mouseRelease(form.rev, Qt::LeftButton);
    QVERIFY(sonar_run_over(form, run_timeout_ms));

    check_sonar_run_lock(form, false);
    QCOMPARE(drive_story(fixture.telegrams()), QStringList{"measure 01"});
    QCOMPARE(form.distance_back->text(), QStringLiteral("15"));
    QCOMPARE(form.distance_front->text(), QStringLiteral("-"));
}

void tst_sonar_runs::inch_sonar_run_shows_the_first_reading_in_full()
{
    window_fixture fixture(paced(scripted({25})));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = true, .update_length = false}));
    set_inch_mode(form);
    set_limit(form, QStringLiteral("5"));
    const QStringList* texts = record_texts(form.distance_front);

    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(texts->size() >= 3, run_timeout_ms);
    fixture.click(form.stop);
    QVERIFY(sonar_run_over(form, run_timeout_ms));

    QString first = QStringLiteral("9.84249973297119");
    first.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
    QCOMPARE(texts->first(), first);
    for (const QString& later : texts->mid(1))
        QCOMPARE(later, QStringLiteral("9.84"));
}

// Switched to inches while the run goes on, limit 11 cm becomes 5 in. The
// run's next readings take the inch factor and format and are compared with
// 5: it stops after 12 cm (4.72 in). A run still scaling in centimetres would
// stop after 11 (against 11 cm) or 5 (against 5).
void tst_sonar_runs::inch_box_during_a_run()
{
    window_fixture fixture(paced(scripted({100})));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("11"), .update_sonar = true}));
    QVERIFY(press_until_driving(fixture, form.fwd, true, run_timeout_ms));
    QTRY_COMPARE_WITH_TIMEOUT(form.distance_front->text(), QStringLiteral("100"), run_timeout_ms);
    const QStringList* texts = record_texts(form.distance_front);

    fixture.click(form.set_inch);
    QCOMPARE(form.sonar_limit->text(), QStringLiteral("5"));
    QCOMPARE(current_limit(), 5);
    fixture.brick().set_readings(0, {30, 12, 11, 5});
    QVERIFY(sonar_run_over(form, run_timeout_ms));

    QCOMPARE(state().last_distance.load(), static_cast<float>(12 * double(inch_mode.factor)));
    QCOMPARE(form.distance_front->text(), QStringLiteral("4.72"));
    QVERIFY2(texts->contains(QStringLiteral("11.81")), qPrintable(texts->join(QLatin1Char(' '))));
    QVERIFY2(QRegularExpression(QStringLiteral("^-?[0-9]+\\.[0-9][0-9]$")).match(form.show_length->text()).hasMatch(),
             qPrintable(form.show_length->text()));
    QCOMPARE(motor_story(fixture.telegrams()).last(), QStringLiteral("stop"));
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

// Limit 80 in is 203 cm, past what centimetres take: unchecking Inch during
// the run keeps limit_value at 80, which the run would compare with
// centimetres. The run ends before the box tells why, and while the box is
// open a press drives nothing.
void tst_sonar_runs::inch_box_refusing_the_limit_ends_the_run()
{
    window_fixture fixture(paced(scripted({220})));
    TForm1& form = fixture.form();
    set_inch_mode(form);
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("80"), .update_sonar = true}));
    QVERIFY(press_until_driving(fixture, form.fwd, true, run_timeout_ms));

    bool answered = false;
    bool ended_before_the_box = false;
    bool stopped_while_open = false;
    bool drove_while_open = false;
    QString limit_shown;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        look.stop();
        const std::shared_ptr<sonar_thread> run = form.running_sonar_thread.lock();
        ended_before_the_box = !run || run->terminated();
        limit_shown = form.sonar_limit->text();
        stopped_while_open = QTest::qWaitFor(
            [&] { return fixture.brick().motor_power(0) == 0 && form.fwd->isEnabled(); }, run_timeout_ms);
        // A limit a press would take, were the box not open.
        form.sonar_limit->setText(QStringLiteral("0"));
        form.fwd->key_down();
        QTest::qWait(300);
        drove_while_open = fixture.brick().motor_power(0) != 0 || !form.running_free_run_thread.expired();
        form.fwd->key_up();
        box->accept();
        answered = true;
    });
    look.start(10);
    fixture.click(form.set_inch);
    look.stop();

    QVERIFY(answered);
    QVERIFY(ended_before_the_box);
    QVERIFY(stopped_while_open);
    QVERIFY(!drove_while_open);
    QCOMPARE(limit_shown, QStringLiteral("203"));
    QCOMPARE(current_limit(), 80);
    QVERIFY(runs_end(form, run_timeout_ms));
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
}

void tst_sonar_runs::inch_box_switches_unit_and_limit_together_data()
{
    QTest::addColumn<bool>("to_inches");
    QTest::addColumn<int>("reading");
    QTest::addColumn<bool>("stops");

    // Limit 30 cm is 12 in, and 12 in is 30 cm: 55 cm is above both, 25 cm
    // at or below both.
    QTest::newRow("to inches at 55 cm: goes on") << true << 55 << false;
    QTest::newRow("to inches at 25 cm: stops") << true << 25 << true;
    QTest::newRow("to centimetres at 55 cm: goes on") << false << 55 << false;
    QTest::newRow("to centimetres at 25 cm: stops") << false << 25 << true;
}

// The Inch box clicked while a sonar-limited run drives on a line paced at
// 19200 baud. While the handler writes the limit box, the test holds the UI
// thread for a few of the run's readings, as a busy window system may, and
// the readings become the row's. The run compares each reading with the
// limit of its own unit: a run that saw the new unit with the old limit
// would stop at 55 cm (21.65 in against 30) or drive past 25 cm (25 against 12).
void tst_sonar_runs::inch_box_switches_unit_and_limit_together()
{
    QFETCH(bool, to_inches);
    QFETCH(int, reading);
    QFETCH(bool, stops);
    sim_options options = scripted({55});
    options.line_rate_baud = 19200;
    window_fixture fixture(options);
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = true}));
    if (!to_inches)
        set_inch_mode(form);
    set_limit(form, to_inches ? QStringLiteral("30") : QStringLiteral("12"));
    QVERIFY(press_until_driving(fixture, form.fwd, true, run_timeout_ms));
    const std::shared_ptr<exchange_notes> notes = note_exchanges(fixture.brick());
    auto distance_reads = [&notes] {
        const std::vector<noted_exchange> seen = notes->taken();
        return std::count_if(seen.begin(), seen.end(), [](const noted_exchange& e) { return e.code == 0x10; });
    };

    bool held = false;
    bool ended_while_held = false;
    long reads_while_held = 0;
    const QMetaObject::Connection hold = connect(form.sonar_limit, &QPlainTextEdit::textChanged, [&] {
        if (held)
            return;
        held = true;
        fixture.brick().set_readings(0, {reading});
        const auto first = distance_reads();
        QDeadlineTimer bound(run_timeout_ms);
        while (distance_reads() < first + 4 && !form.running_sonar_thread.expired() && !bound.hasExpired())
            QThread::msleep(2);
        ended_while_held = form.running_sonar_thread.expired();
        reads_while_held = distance_reads() - first;
    });
    fixture.click(form.set_inch);
    disconnect(hold);

    QVERIFY(held);
    QCOMPARE(form.sonar_limit->text(), to_inches ? QStringLiteral("12") : QStringLiteral("30"));
    QCOMPARE(current_limit(), to_inches ? 12 : 30);
    // The message tells an end at a reading from one at a missing reply, whose distance is not stored.
    QVERIFY2(ended_while_held == stops, qPrintable(QStringLiteral("ended: %1 after %2 readings, the last stored %3")
                                                       .arg(ended_while_held)
                                                       .arg(reads_while_held)
                                                       .arg(double(state().last_distance.load()))));
    if (!stops) {
        QTest::qWait(200);
        QVERIFY(!form.running_sonar_thread.expired());
        QVERIFY(fixture.brick().motor_power(0) != 0);
        fixture.click(form.stop);
    }
    QVERIFY(sonar_run_over(form, run_timeout_ms));
    // The stop may still be on its way down the paced line.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.brick().motor_power(0), 0, run_timeout_ms);
    QCOMPARE(form.distance_front->text(), reading == 55 ? (to_inches ? QStringLiteral("21.65") : QStringLiteral("55"))
                                                        : (to_inches ? QStringLiteral("9.84") : QStringLiteral("25")));
}

void tst_sonar_runs::stop_ends_a_sonar_run()
{
    window_fixture fixture(scripted({100}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("20")}));

    QVERIFY(press_until_driving(fixture, form.fwd, true, run_timeout_ms));
    fixture.click(form.stop);
    QVERIFY(sonar_run_over(form, run_timeout_ms));

    // The run's own stop ends it; Stop sends none of its own.
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    QCOMPARE(fixture.brick().motor_power(0), 0);
    check_sonar_run_lock(form, false);
}

void tst_sonar_runs::stop_without_a_run_stops_the_motor()
{
    window_fixture fixture(scripted({10}));
    TForm1& form = fixture.form();
    // An earlier sonar-limited run that has ended.
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("20")}));
    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(sonar_run_over(form, run_timeout_ms));
    fixture.clear_telegrams();

    fixture.click(form.stop);
    form.stop->setFocus();
    QTest::keyClick(form.stop, Qt::Key_Space);

    QCOMPARE(fixture.telegrams(), (QStringList{stop_telegram, stop_telegram}));
}

// Disconnect and Connect while a sonar-limited run goes on, then a new one:
// the older run's end must not unlock the controls the newer one still holds.
void tst_sonar_runs::older_runs_end_keeps_a_newer_runs_lock()
{
    window_fixture fixture(scripted({100}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("20")}));
    QVERIFY(press_until_driving(fixture, form.fwd, true, run_timeout_ms));

    // No events in between: the older run's end waits for the window meanwhile.
    // Connect is clicked as Disconnect's last step leaves the window disconnected.
    const QMetaObject::Connection reconnect
        = QObject::connect(form.battery_level, &QProgressBar::valueChanged, &form, [&form](int value) {
              if (value == 0 && form.button_con->text() == QStringLiteral("Connect"))
                  form.button_con->click();
          });
    form.button_con->click();
    window_fixture::wait_for_clicks();
    QObject::disconnect(reconnect);
    QCOMPARE(form.output->text(), QStringLiteral("Connection OK!"));
    QVERIFY(press_until_driving(fixture, form.fwd, true, run_timeout_ms));
    QTest::qWait(500);

    QVERIFY(!form.running_sonar_thread.expired());
    check_sonar_run_lock(form, true);
    fixture.click(form.stop);
    QVERIFY(sonar_run_over(form, run_timeout_ms));
    check_sonar_run_lock(form, false);
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

void tst_sonar_runs::run_lock_hands_the_focus_to_stop_data()
{
    QTest::addColumn<QString>("focused");

    // Left to the tab order, the focus went on to the next control enabled:
    // the status box after the Motor list, Exit after the Sonar front list,
    // where Space ends the program.
    QTest::newRow("the Motor list") << QStringLiteral("motor_port");
    QTest::newRow("the Sonar front list") << QStringLiteral("front_port");
}

// The run greys the control that has the focus; the focus goes to Stop, where
// Space stops the run.
void tst_sonar_runs::run_lock_hands_the_focus_to_stop()
{
    QFETCH(QString, focused);
    window_fixture fixture(scripted({100}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("20")}));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* control = form.findChild<QWidget*>(focused);
    QVERIFY(control);
    control->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);

    form.fwd->key_down();
    form.fwd->key_up();
    QVERIFY(!control->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.stop));
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    QTest::keyClick(form.stop, Qt::Key_Space);
    QVERIFY(sonar_run_over(form, run_timeout_ms));
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
}

QTEST_MAIN(tst_sonar_runs)
#include "tst_sonar_runs.moc"
