// SPDX-License-Identifier: GPL-3.0-or-later
// Faults on the link, through the window against the simulated brick: a brick
// that is silent, late, cut short, noisy or stays busy never stalls
// the window, every run still ends with the motor's stop telegram wherever the
// line carries one, and readings after the fault are the brick's own.
#include "fault_support.h"

#include "bitmap_button.h"
#include "drive_thread.h"
#include "memo.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <functional>

class tst_faults : public QObject {
    Q_OBJECT

private slots:
    void connect_to_a_faulty_brick_data();
    void connect_to_a_faulty_brick();
    void fault_during_a_run_data();
    void fault_during_a_run();
    void stray_bytes_shift_no_reading();
    void window_goes_while_a_drive_button_is_held();
};

namespace {

// Long enough for a reading or a pass of a run on a silent line (up to 14 s).
constexpr int run_timeout_ms = 60000;
// Past the 1.4 s a status read waits for its reply.
constexpr int late_reply_ms = 1500;

using brick_change = std::function<void(fixture_brick&)>;

} // namespace

Q_DECLARE_METATYPE(brick_change)

void tst_faults::connect_to_a_faulty_brick_data()
{
    QTest::addColumn<brick_change>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("late_ms"); // how long a reply may still be on its way

    const QString no_brick = QStringLiteral("No KORA!");
    QTest::newRow("silent brick") << brick_change([](fixture_brick& b) { b.set_silent(true); }) << no_brick << 0 << 0;
    QTest::newRow("0 mV") << brick_change([](fixture_brick& b) { b.set_battery(0); }) << no_brick << 0 << 0;
    QTest::newRow("9500 mV") << brick_change([](fixture_brick& b) { b.set_battery(9500); })
                             << QStringLiteral("Connection OK!") << 9000 << 0;
    // Offsets 5 and 6 would otherwise hold bytes of no reply of this connect.
    QTest::newRow("battery reply cut short") << brick_change([](fixture_brick& b) { b.set_cut_replies(6); })
                                             << no_brick << 0 << 0;
    QTest::newRow("battery reply too late") << brick_change([](fixture_brick& b) { b.set_reply_delay(2500); })
                                            << no_brick << 0 << 2500;
}

void tst_faults::connect_to_a_faulty_brick()
{
    QFETCH(brick_change, fault);
    QFETCH(QString, status);
    QFETCH(int, bar);
    QFETCH(int, late_ms);
    window_fixture fixture;
    TForm1& form = fixture.form();
    fault(fixture.brick());

    QElapsedTimer took;
    took.start();
    fixture.click_connect();
    QVERIFY2(took.elapsed() < run_timeout_ms, "connect did not give up on the brick");

    const bool connected = bar > 0;
    QCOMPARE(form.output->text(), status);
    QCOMPARE(form.battery_level->value(), bar);
    QCOMPARE(form.button_con->text(), connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    QCOMPARE(state().the_link.is_open(), connected);
    const QString stall = window_stall(form, 500);
    QVERIFY2(stall.isEmpty(), qPrintable(stall));

    // Once the brick is sound the next connect finds it; a reply that came in
    // late meanwhile is dropped, not taken for the new battery reading.
    if (connected)
        fixture.click_connect();
    clear_faults(fixture.brick());
    fixture.brick().set_battery(8200);
    QTest::qWait(late_ms);
    fixture.click_connect();
    QCOMPARE(form.output->text(), QStringLiteral("Connection OK!"));
    QCOMPARE(form.battery_level->value(), 8200);
}

void tst_faults::fault_during_a_run_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<brick_change>("fault");

    // Each gives a reading of 0, so a sonar-limited run stops by itself rather
    // than drive blind.
    const struct {
        const char* name;
        brick_change fault;
    } faults[] = {
        {"brick falls silent", [](fixture_brick& b) { b.set_silent(true); }},
        // The status byte arrives; the data after it does not.
        {"replies cut short", [](fixture_brick& b) { b.set_cut_replies(5); }},
        {"replies too late", [](fixture_brick& b) { b.set_reply_delay(late_reply_ms); }},
        // Until the polling bound.
        {"status stays busy", [](fixture_brick& b) { b.set_stay_busy(true); }},
    };
    for (const auto& f : faults) {
        QTest::addRow("free run, %s", f.name) << "0" << f.fault;
        QTest::addRow("sonar-limited run, %s", f.name) << "20" << f.fault;
    }
}

void tst_faults::fault_during_a_run()
{
    QFETCH(QString, limit);
    QFETCH(brick_change, fault);
    const bool sonar = limit != QLatin1String("0");
    window_fixture fixture(still_model({100}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_faulty_run(fixture, limit));

    QVERIFY(press_until_driving(fixture, form.fwd, sonar, run_timeout_ms));
    fault(fixture.brick());
    const QString stall = window_stall(form, 3000);
    QVERIFY2(stall.isEmpty(), qPrintable(stall));

    // A sonar-limited run ends by itself.
    if (!sonar)
        QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(runs_ended(form), run_timeout_ms);
    QTRY_VERIFY_WITH_TIMEOUT(form.fwd->isEnabled() && form.get_distance_front->isEnabled(), run_timeout_ms);

    const QStringList motor = motor_story(fixture.telegrams());
    QVERIFY(!motor.isEmpty());
    QCOMPARE(motor.last(), QStringLiteral("stop"));
    QCOMPARE(fixture.brick().motor_power(0), 0);
    // The distance the brick last gave stays; none it never gave is shown. A
    // free run may meet the fault at its first reading.
    const QString distance = form.distance_front->text();
    QVERIFY2(distance == QLatin1String("100") || (!sonar && distance == QLatin1String("-")), qPrintable(distance));

    clear_faults(fixture.brick());
    QTest::qWait(late_reply_ms);
    check_readouts_follow_the_brick(fixture);
}

// Noise after every reply is dropped before the next request, so a run sees
// the readings the sensor took, in order, and stops at the limit.
void tst_faults::stray_bytes_shift_no_reading()
{
    sim_options options = still_model({50, 35, 21, 20, 10});
    options.stray_bytes = 7;
    window_fixture fixture(options);
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_faulty_run(fixture, QStringLiteral("20")));
    QCOMPARE(form.battery_level->value(), 7800);

    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(runs_ended(form), run_timeout_ms);
    QTRY_VERIFY_WITH_TIMEOUT(form.fwd->isEnabled(), run_timeout_ms);

    const QStringList story{"measure 00", "run 46", "measure 00", "length", "measure 00",
                            "length", "measure 00", "length", "stop"};
    QCOMPARE(drive_story(fixture.telegrams()), story);
    QCOMPARE(form.distance_front->text(), QStringLiteral("20"));
    QCOMPARE(form.show_length->text(), QStringLiteral("10"));
    check_readouts_follow_the_brick(fixture);
}

// The held button reports its release as it goes, to a window already half gone.
void tst_faults::window_goes_while_a_drive_button_is_held()
{
    window_fixture fixture(still_model({100}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_faulty_run(fixture, QStringLiteral("0")));
    QVERIFY(press_until_driving(fixture, form.fwd, false, run_timeout_ms));

    delete Form1;
    Form1 = nullptr;

    QVERIFY(drive_thread::wait_for_all(std::chrono::milliseconds(run_timeout_ms)));
    QCOMPARE(motor_story(fixture.telegrams()).last(), QStringLiteral("stop"));
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

QTEST_MAIN(tst_faults)
#include "tst_faults.moc"
