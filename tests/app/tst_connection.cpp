// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of connecting to and disconnecting from the simulated brick through
// the Connect button, and of the port lists while connected and not.
#include "window_fixture.h"
#include "window_states.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "memo.h"

// Drives the window against the simulated brick and reads the outcome from three places: the
// widgets, the recorded hex telegrams, and the sensor and motor objects behind state(). A test
// builds its own window_fixture, clicks or types, lets wait_for_clicks finish the work the window
// handed on, and then compares. Telegram lists are compared whole, so an extra, missing or
// reordered telegram fails the test. Tests that look at a single step call clear_telegrams just
// before it, or the telegrams of the connect would be in the list too. One button serves both
// ways: a second click on Connect disconnects.
class tst_connection : public QObject {
    Q_OBJECT

private slots:
    void connect_configures_the_brick_data();
    void connect_configures_the_brick();
    void connect_returns_before_the_brick_answers();
    void connect_fails_data();
    void connect_fails();
    void reading_above_the_range_fills_the_bar();
    void disconnect_locks_the_remote_controls();
    void sensor_port_change_while_connected_data();
    void sensor_port_change_while_connected();
    void motor_port_change_takes_effect_with_the_next_motor_telegram();
    void port_change_while_disconnected_sends_nothing();
    void port_list_reacts_to_a_change_only_data();
    void port_list_reacts_to_a_change_only();
};

namespace {

QString hex_byte(int value)
{
    // Pads with zeros to two digits and uses capitals, as the recorded telegrams do: 3 becomes
    // "03" and 10 becomes "0A".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// What initialise() sends to the sensor on a port whose brick is never busy.
QStringList initialise_telegrams(int port)
{
    const QString p = hex_byte(port);
    const QString status = QStringLiteral("03 00 00 0E ") + p;
    QStringList telegrams{QStringLiteral("05 00 80 05 %1 0B 00").arg(p)};
    // The finished list has 17 entries: one telegram ahead, five for each of three readings, one
    // at the end. The status query stands once after each of the two writes, because a brick that
    // is not busy needs no second query.
    for (int reading = 0; reading < 3; ++reading)
        telegrams << QStringLiteral("08 00 80 0F %1 03 00 02 41 01").arg(p) << status
                  << QStringLiteral("07 00 80 0F %1 02 01 02 42").arg(p) << status
                  << QStringLiteral("03 00 00 10 ") + p;
    telegrams << QStringLiteral("08 00 80 0F %1 03 00 02 41 00").arg(p);
    return telegrams;
}

} // namespace

void tst_connection::connect_configures_the_brick_data()
{
    QTest::addColumn<int>("com_number");
    // One row has a one-digit number and the other a two-digit one, so both lengths of COM name
    // get opened.
    QTest::newRow("COM2") << 2;
    QTest::newRow("COM99, the longest name") << 99;
}

void tst_connection::connect_configures_the_brick()
{
    QFETCH(int, com_number);
    window_fixture fixture({}, com_number);
    TForm1& form = fixture.form();

    fixture.click_connect();

    check_connected(form);
    QCOMPARE(form.battery_level->value(), 7800);
    // The order is part of the check: the battery query, then the back sensor on port 1, then the
    // front sensor on port 0, then one closing telegram.
    const QStringList expected = QStringList{QStringLiteral("02 00 00 0B")} + initialise_telegrams(1)
        + initialise_telegrams(0) + QStringList{QStringLiteral("06 00 80 03 E8 03 2C 01")};
    QCOMPARE(fixture.telegrams(), expected);
    QCOMPARE(state().front_sensor.port, 0);
    QCOMPARE(state().back_sensor.port, 1);
    QCOMPARE(state().front_sensor.link, &state().the_link);
    QCOMPARE(state().back_sensor.link, &state().the_link);
}

// Connect hands its steps on and returns to the window's own loop at once;
// the window shows the connection once the brick has answered them all.
void tst_connection::connect_returns_before_the_brick_answers()
{
    sim_options slow;
    slow.reply_delay_ms = 100;
    window_fixture fixture(slow);
    TForm1& form = fixture.form();
    fixture.select_port(2);

    // Calls the slot directly and reads the label before events run again; after wait_for_clicks
    // it would already show the connection. The text is kept and compared later, since a failed
    // QCOMPARE leaves the test at once, here with the connect still under way.
    form.button_conClick();
    const QString on_return = form.output->text();
    window_fixture::wait_for_clicks();

    QCOMPARE(on_return, QStringLiteral("Not connected"));
    check_connected(form);
}

void tst_connection::connect_fails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("after_a_connection");
    QTest::addColumn<QString>("status");

    const QString not_ok = QStringLiteral("COM-PORT NOT OK");
    const QString no_brick = QStringLiteral("No KORA!");
    // Gives eight rows: four faults, each at a first connect and again after a connect and
    // disconnect, where values left from the earlier connection could hide the fault.
    for (bool later : {false, true}) {
        const char* when = later ? "later connect" : "first connect";
        QTest::addRow("no device, %s", when) << "no device" << later << not_ok;
        QTest::addRow("silent brick, %s", when) << "silent" << later << no_brick;
        // A battery reading of zero or below counts as no brick, with the same message as no
        // answer.
        QTest::addRow("0 mV, %s", when) << "0 mV" << later << no_brick;
        QTest::addRow("-500 mV, %s", when) << "-500 mV" << later << no_brick;
    }
}

void tst_connection::connect_fails()
{
    QFETCH(QString, fault);
    QFETCH(bool, after_a_connection);
    QFETCH(QString, status);
    window_fixture fixture;
    TForm1& form = fixture.form();
    if (after_a_connection) {
        // These two clicks come before the fault is set, as the earlier connection has to succeed.
        fixture.click_connect();
        check_connected(form);
        fixture.click_connect();
        check_disconnected(form, QStringLiteral("Disconnecting..."));
    }

    if (fault == QLatin1String("no device"))
        fixture.publish_port(2, "/nonexistent/verimo-device");
    else if (fault == QLatin1String("silent"))
        fixture.brick().set_silent(true);
    else
        fixture.brick().set_battery(fault == QLatin1String("0 mV") ? 0 : -500);
    fixture.clear_telegrams();
    fixture.click_connect();

    check_disconnected(form, status);
    const QStringList battery_query{QStringLiteral("02 00 00 0B")};
    // Without a device nothing can be sent. In the other rows the battery query is the whole
    // traffic: once it fails, no sensor is set up.
    QCOMPARE(fixture.telegrams(), fault == QLatin1String("no device") ? QStringList() : battery_query);
}

void tst_connection::reading_above_the_range_fills_the_bar()
{
    sim_options options;
    options.battery_mv = 9500;
    window_fixture fixture(options);

    fixture.click_connect();

    check_connected(fixture.form());
    // QProgressBar ignores a value outside its range instead of limiting it, so 9500 has to be cut
    // to 9000 before it reaches the bar.
    QCOMPARE(fixture.form().battery_level->value(), 9000);
}

void tst_connection::disconnect_locks_the_remote_controls()
{
    window_fixture fixture;
    fixture.click_connect();
    check_connected(fixture.form());
    fixture.clear_telegrams();

    fixture.click_connect();

    check_disconnected(fixture.form(), QStringLiteral("Disconnecting..."));
    QCOMPARE(fixture.telegrams(), QStringList());
}

void tst_connection::sensor_port_change_while_connected_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("port");

    // The lists start at index 0 and 1, so End and Home both make a real change. The second row
    // moves the back sensor to port 0, where the front list stands too, and the change is still
    // expected to go through.
    QTest::newRow("front to Port 4") << "front_port" << int(Qt::Key_End) << 3;
    QTest::newRow("back to Port 1") << "back_port" << int(Qt::Key_Home) << 0;
}

void tst_connection::sensor_port_change_while_connected()
{
    QFETCH(QString, list);
    QFETCH(int, key);
    QFETCH(int, port);
    window_fixture fixture;
    TForm1& form = fixture.form();
    fixture.click_connect();
    fixture.clear_telegrams();

    auto* combo = form.findChild<QComboBox*>(list);
    QVERIFY(combo);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key(key));
    window_fixture::wait_for_clicks();

    QCOMPARE(combo->currentIndex(), port);
    // Exactly one sensor's telegrams for the new port: neither the battery query nor the other
    // sensor's set-up is repeated.
    QCOMPARE(fixture.telegrams(), initialise_telegrams(port));
    const ultrasonic_sensor& sensor = list == QLatin1String("front_port") ? state().front_sensor : state().back_sensor;
    QCOMPARE(sensor.port, port);
    QCOMPARE(sensor.link, &state().the_link);
    check_connected(form);
}

void tst_connection::motor_port_change_takes_effect_with_the_next_motor_telegram()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    fixture.click_connect();
    fixture.clear_telegrams();

    form.motor_port->setFocus();
    QTest::keyClick(form.motor_port, Qt::Key_End);
    window_fixture::wait_for_clicks();

    QCOMPARE(form.motor_port->currentText(), QStringLiteral("Port C"));
    QCOMPARE(fixture.telegrams(), QStringList());
    // The new port reaches the brick with this stop: the telegram carries 02, the index of Port C.
    // The comparison below needs the call to return after the lambda has run.
    window_fixture::on_the_link_worker([] { state().the_motor.stop(); });
    QCOMPARE(fixture.telegrams(), QStringList{QStringLiteral("0D 00 80 04 02 00 07 01 64 20 00 00 00 00 00")});
}

void tst_connection::port_change_while_disconnected_sends_nothing()
{
    window_fixture fixture;
    TForm1& form = fixture.form();

    form.front_port->setFocus();
    QTest::keyClick(form.front_port, Qt::Key_End);
    window_fixture::wait_for_clicks();
    form.motor_port->setFocus();
    QTest::keyClick(form.motor_port, Qt::Key_End);
    window_fixture::wait_for_clicks();

    QCOMPARE(fixture.telegrams(), QStringList());
    QCOMPARE(state().front_sensor.port, 3);
    // A bound link shows that the list's handler ran and stored its choice although there was no
    // connection.
    QCOMPARE(state().front_sensor.link, &state().the_link);
    QCOMPARE(state().the_motor.port, 2);
    check_disconnected(form, QStringLiteral("Not connected"));
}

void tst_connection::port_list_reacts_to_a_change_only_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("selected");

    QTest::newRow("front_port") << "front_port" << 0;
    QTest::newRow("back_port") << "back_port" << 1;
}

// Picks in the list's popup with the keyboard: first the entry already
// selected, then the one below it.
void tst_connection::port_list_reacts_to_a_change_only()
{
    QFETCH(QString, list);
    QFETCH(int, selected);
    window_fixture fixture;
    TForm1& form = fixture.form();
    fixture.click_connect();
    auto* combo = form.findChild<QComboBox*>(list);
    QVERIFY(combo);
    const auto pick = [combo](int steps_down) {
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        for (int step = 0; step < steps_down; ++step)
            QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        window_fixture::wait_for_clicks();
        QTRY_VERIFY(!combo->view()->isVisible());
    };
    fixture.clear_telegrams();

    // QComboBox emits activated even when the entry picked is the current one, so the handler must
    // compare the port itself or the sensor would be set up again for nothing.
    pick(0);
    QCOMPARE(combo->currentIndex(), selected);
    QCOMPARE(fixture.telegrams(), QStringList());

    // The front list goes from 0 to 1 and the back list from 1 to 2, each onto a new port.
    pick(1);
    QCOMPARE(combo->currentIndex(), selected + 1);
    QCOMPARE(fixture.telegrams(), initialise_telegrams(selected + 1));
    check_connected(form);
}

QTEST_MAIN(tst_connection)
#include "tst_connection.moc"
