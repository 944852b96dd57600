// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the drive runs through the window's real buttons against the
// simulated brick: the limit check, free runs, the order of runs, and how a
// run ends when the hold is lost, the link is closed or the window closes.
#include "drive_run_support.h"

#include "bitmap_button.h"
#include "drive_thread.h"
#include "integer_text.h"
#include "memo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>
#include <time.h>

// Works a TForm1 through its controls and reads back, as an ordered list of telegrams, what came
// to the simulated brick, so the order of start, readings and stop is checked along with the
// window's state. Each test builds its own window_fixture, and all but the limit check connect
// before they press anything. Runs work on threads beside the test, so a test waits for a run to
// end before it compares the final telegrams. Where nothing more may be sent, several tests first
// let some time pass, so that a late telegram would be seen.
class tst_drive_runs : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: a slot ending in _data fills a table first, then the slot
    // without the suffix runs once for each row. Renaming one of a pair means renaming both.
    void limit_check_data();
    void limit_check();
    void refused_press_starts_nothing();
    void free_run_while_held_data();
    void free_run_while_held();
    void return_and_enter_start_no_run();
    void live_readout_in_the_current_unit_data();
    void live_readout_in_the_current_unit();
    void new_press_after_a_release_keeps_driving();
    void lost_hold_ends_a_free_run_data();
    void lost_hold_ends_a_free_run();
    void disconnect_during_a_run_data();
    void disconnect_during_a_run();
    void run_ended_before_driving_sends_nothing_data();
    void run_ended_before_driving_sends_nothing();
    void closing_the_window_stops_the_motor_data();
    void closing_the_window_stops_the_motor();
    void idle_free_run_waits_without_spinning();
};

namespace {

// Upper bound for the waits in milliseconds, not a fixed delay: a wait returns as soon as its
// condition holds, so only a failing test takes this long.
constexpr int run_timeout_ms = 15000;

// CPU time used by all threads of the process together, not wall time. A thread that sleeps adds
// nothing, while one that spins adds about a second for each second that passes.
double process_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

void tst_drive_runs::limit_check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inches");
    QTest::addColumn<QString>("message"); // empty when accepted

    const QString not_integer = QStringLiteral("Limit must be valid inteteger");
    const QString cm_range = QStringLiteral("Limit must be 0 or between 10 and 200");
    const QString inch_range = QStringLiteral("Limit must be 0 or between 4 and 80");
    // Zero and the texts that are no number must give the same result in both units, so these rows
    // are made once for each.
    for (bool inches : {false, true}) {
        const char* unit = inches ? "inch" : "cm";
        // Zero lies below both minimums and is still accepted: it stands for no limit, and so for
        // a free run.
        QTest::addRow("0, %s", unit) << "0" << inches << QString();
        QTest::addRow("empty, %s", unit) << "" << inches << not_integer;
        QTest::addRow("blanks, %s", unit) << "  " << inches << not_integer;
        // The 20 by itself is in range in both units, so only the line break can cause this
        // refusal.
        QTest::addRow("line break, %s", unit) << "20\n" << inches << not_integer;
        QTest::addRow("abc, %s", unit) << "abc" << inches << not_integer;
    }
    QTest::newRow("9 cm") << "9" << false << cm_range;
    QTest::newRow("10 cm") << "10" << false << QString();
    QTest::newRow("200 cm") << "200" << false << QString();
    QTest::newRow("201 cm") << "201" << false << cm_range;
    QTest::newRow("-10 cm") << "-10" << false << cm_range;
    // The dollar sign marks hexadecimal: 1 x 16 + 4 = 20, which is inside the range for
    // centimetres.
    QTest::newRow("$14 = 20 cm") << "$14" << false << QString();
    QTest::newRow("3 inch") << "3" << true << inch_range;
    QTest::newRow("4 inch") << "4" << true << QString();
    QTest::newRow("80 inch") << "80" << true << QString();
    QTest::newRow("81 inch") << "81" << true << inch_range;
    // 100 would pass as centimetres, so this row fails if the wrong unit's range is applied.
    QTest::newRow("100 inch") << "100" << true << inch_range;
}

void tst_drive_runs::limit_check()
{
    QFETCH(QString, text);
    QFETCH(bool, inches);
    QFETCH(QString, message);
    window_fixture fixture;
    TForm1& form = fixture.form();
    if (inches)
        set_inch_mode(form);
    // An earlier accepted limit, which a refusal keeps.
    set_limit(form, inches ? QStringLiteral("33") : QStringLiteral("55"));
    QVERIFY(form.validate_sonar_limit());
    set_limit(form, text);

    bool accepted = false;
    QList<message_box_seen> boxes;
    {
        // The answerer is in place before the call that may open a box, and what it saw is copied
        // out before it goes out of scope.
        message_box_answerer answerer;
        accepted = form.validate_sonar_limit();
        boxes = answerer.seen();
    }

    QCOMPARE(accepted, message.isEmpty());
    // An accepted limit is stored as typed, in the current unit: "4" in inch mode is stored as 4,
    // with no conversion. A refused one leaves the earlier value, 55 or 33, untouched.
    const int expected_limit = accepted ? str_to_int(text.toStdString()) : (inches ? 33 : 55);
    {
        // The limit is shared with other threads' settings under this lock, so it is held just for
        // the read.
        std::lock_guard guard(state().settings_lock);
        QCOMPARE(state().limit_value, expected_limit);
    }
    // The count is compared first: a failed compare returns here, before boxes[0] could be read
    // from an empty list.
    QCOMPARE(boxes.size(), accepted ? 0 : 1);
    if (!accepted) {
        QCOMPARE(boxes[0].text, message);
        QCOMPARE(boxes[0].caption, QStringLiteral("Error - Limit"));
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
    }
}

void tst_drive_runs::refused_press_starts_nothing()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("201")}));
    // A started forward run replaces the rear readout with "-", so a 12 that survives shows that
    // the refused press stopped short of that step.
    form.distance_back->setText(QStringLiteral("12"));

    {
        message_box_answerer answerer;
        QTest::mousePress(form.fwd, Qt::LeftButton);
        // Checked before the release, so the box must have come from the press itself.
        QCOMPARE(answerer.seen().size(), 1);
        QTest::mouseRelease(form.fwd, Qt::LeftButton);
    }

    QVERIFY(runs_ended(form));
    QCOMPARE(fixture.telegrams(), QStringList());
    QCOMPARE(form.distance_back->text(), QStringLiteral("12"));
    check_sonar_run_lock(form, false);
}

void tst_drive_runs::free_run_while_held_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Qt::MouseButton>("mouse_button");
    QTest::addColumn<int>("speed");
    // Motor power as one two's complement byte in hex: ten times the speed, negative in reverse.
    // Speed 7 forward is 70, hex 46; in reverse it is -70, so 256 - 70 = 186, hex BA. Speed 3 in
    // reverse is -30, hex E2.
    QTest::addColumn<QString>("power");
    // The front sensor is read on port 00 and the back one on port 01, so the column also shows
    // which way the run was facing.
    QTest::addColumn<QString>("sensor_port");

    QTest::newRow("forward, left button, speed 7") << "fwd" << Qt::LeftButton << 7 << "46" << "00";
    QTest::newRow("forward, right button, speed 10") << "fwd" << Qt::RightButton << 10 << "64" << "00";
    QTest::newRow("reverse, left button, speed 7") << "rev" << Qt::LeftButton << 7 << "BA" << "01";
    QTest::newRow("reverse, middle button, speed 3") << "rev" << Qt::MiddleButton << 3 << "E2" << "01";
}

void tst_drive_runs::free_run_while_held()
{
    QFETCH(QString, button);
    QFETCH(Qt::MouseButton, mouse_button);
    QFETCH(int, speed);
    QFETCH(QString, power);
    QFETCH(QString, sensor_port);
    // The two sensors give different readings, 42 in front and 17 behind, so a run that read the
    // wrong one would show the wrong number.
    sim_options options = scripted({42}, {17});
    // The count stays where it is set, however the motor turns.
    options.counts_per_second_per_power = 0.0;
    window_fixture fixture(options);
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = true}));
    form.speed->setValue(speed);
    const bool forward = button == QLatin1String("fwd");
    bitmap_button* drive_button = forward ? form.fwd : form.rev;
    memo* facing = forward ? form.distance_front : form.distance_back;
    memo* other = forward ? form.distance_back : form.distance_front;
    // Gives the readout that is not in use a value to lose; otherwise a "-" already there would
    // pass for one the press had set.
    other->setText(QStringLiteral("99"));
    fixture.brick().set_block_tacho_count(0, 400);

    QTest::mousePress(drive_button, mouse_button);
    // Compared without waiting: the press itself must clear this readout, not a later pass of the
    // run.
    QCOMPARE(other->text(), QStringLiteral("-"));
    QTRY_COMPARE_WITH_TIMEOUT(facing->text(), forward ? QStringLiteral("42") : QStringLiteral("17"),
                              run_timeout_ms);
    // The count of 400 set above shows as a length of 10, and it stays so because the simulated
    // motor does not move the count.
    QTRY_COMPARE_WITH_TIMEOUT(form.show_length->text(), QStringLiteral("10"), run_timeout_ms);
    // The run must still be alive after both readouts have been filled: only the release below may
    // end it.
    QVERIFY(!form.running_free_run_thread.expired());
    QTest::mouseRelease(drive_button, mouse_button);
    QVERIFY(runs_end(form, run_timeout_ms));

    const QStringList story = drive_story(fixture.telegrams());
    // The shortest full story is run, measure, length and stop. Checking the size first also keeps
    // first(), last() and mid() below off a list too short for them.
    QVERIFY2(story.size() >= 4, qPrintable(story.join(", ")));
    QCOMPARE(story.first(), QStringLiteral("run ") + power);
    QCOMPARE(story.last(), QStringLiteral("stop"));
    // Each pass: the facing sensor's reading, then the length.
    const QStringList passes = story.mid(1, story.size() - 2);
    // Even entries are readings and odd ones are lengths. The number of entries is left open,
    // since the release may fall between the two halves of a pass.
    for (int i = 0; i < passes.size(); ++i)
        QCOMPARE(passes[i], i % 2 == 0 ? QStringLiteral("measure ") + sensor_port : QStringLiteral("length"));
    QCOMPARE(fixture.brick().motor_power(0), 0);
    // The display, the sensor and the direction chosen by the press outlast the run: they are
    // compared here after it has ended.
    QCOMPARE(state().active_display.load(), facing);
    QCOMPARE(state().active_sensor.load(), forward ? &state().front_sensor : &state().back_sensor);
    QCOMPARE(state().direction.load(), forward ? +1 : -1);
}

// Space held on a drive button drives (tst_drive_keys); the keys that click
// a default button do not.
void tst_drive_runs::return_and_enter_start_no_run()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture));

    for (bitmap_button* drive_button : {form.fwd, form.rev}) {
        drive_button->setFocus();
        // Return is the key on the main keyboard and Enter the one on the keypad; Qt reports them
        // as different keys, so both are tried.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(drive_button, key);
    }

    QVERIFY(runs_ended(form));
    QCOMPARE(fixture.telegrams(), QStringList());
}

void tst_drive_runs::live_readout_in_the_current_unit_data()
{
    QTest::addColumn<bool>("inches");
    QTest::addColumn<int>("reading");
    QTest::addColumn<QString>("shown");

    QTest::newRow("42 cm") << false << 42 << "42";
    // 50 x 0.3937 stored in single precision lies just below 19.685.
    QTest::newRow("50 cm in inches") << true << 50 << "19.68";
    QTest::newRow("25 cm in inches") << true << 25 << "9.84";
}

void tst_drive_runs::live_readout_in_the_current_unit()
{
    QFETCH(bool, inches);
    QFETCH(int, reading);
    QFETCH(QString, shown);
    window_fixture fixture(scripted({reading}));
    TForm1& form = fixture.form();
    // With the length switched off, the reading is the one thing each pass asks the brick for.
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = true, .update_length = false}));
    if (inches)
        set_inch_mode(form);

    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form.distance_front->text(), shown, run_timeout_ms);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(runs_end(form, run_timeout_ms));

    // The product is formed in double from the single precision factor and only then narrowed to
    // float. Using the literal 0.3937 in double would start from a slightly different factor.
    QCOMPARE(state().last_distance.load(), static_cast<float>(reading * double(inches ? 0.3937f : 1.0f)));
    // The last reading stays on display once the run is over.
    QCOMPARE(form.distance_front->text(), shown);
}

void tst_drive_runs::new_press_after_a_release_keeps_driving()
{
    window_fixture fixture(paced(scripted({42})));
    TForm1& form = fixture.form();
    // Each pass takes a reading, so a released run is still finishing its pass.
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = true}));

    QVERIFY(press_until_driving(fixture, form.fwd, false, run_timeout_ms));
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    // No events are processed between the release and this press, so the second run is asked for
    // while the first may not have sent its stop yet.
    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(motor_story(fixture.telegrams()).size() >= 3, run_timeout_ms);
    // Leaves time for a misplaced stop to arrive. The first run's stop must come before the second
    // start; one sent after it would halt a motor whose button is held.
    QTest::qWait(1000);

    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop", "run 46"}));
    // 70 is the hex 46 of the run telegram, so the brick is still driving at the second run's
    // power.
    QCOMPARE(fixture.brick().motor_power(0), 70);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(runs_end(form, run_timeout_ms));
    // The stop is on the line once the run has ended; the brick reads it a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.brick().motor_power(0), 0, run_timeout_ms);
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop", "run 46", "stop"}));
}

using hold_loss = std::function<void(TForm1&)>;
// A test data column can only hold a type known to Qt's metatype system, and the macro has to
// stand at global scope, before the type is first used in a column.
Q_DECLARE_METATYPE(hold_loss)

void tst_drive_runs::lost_hold_ends_a_free_run_data()
{
    QTest::addColumn<hold_loss>("lose_hold");

    QTest::newRow("released outside the button") << hold_loss([](TForm1& form) {
        // The point is relative to the button's top left corner, so negative coordinates lie
        // outside it. The release still goes to the button, as it does for a widget that holds the
        // mouse.
        const QPoint outside(-40, -40);
        QTest::mouseMove(form.fwd, outside);
        QTest::mouseRelease(form.fwd, Qt::LeftButton, {}, outside);
    });
    QTest::newRow("window deactivated") << hold_loss([](TForm1& form) {
        // The Qt::Window flag makes this a window of its own despite its parent. The form owns it,
        // and closing it deletes it.
        auto* other_window = new QWidget(&form, Qt::Window);
        other_window->setAttribute(Qt::WA_DeleteOnClose);
        other_window->show();
        QApplication::setActiveWindow(other_window);
        // Inside a lambda a failed QVERIFY returns from the lambda only: the failure is recorded,
        // but the test function carries on after the call.
        QVERIFY(QTest::qWaitForWindowActive(other_window));
        other_window->close();
    });
    QTest::newRow("modal dialog opens") << hold_loss([](TForm1& form) {
        auto* dialog = new QDialog(&form);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        // Shown rather than executed: exec() would block here until somebody closed the dialog.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->close();
    });
}

void tst_drive_runs::lost_hold_ends_a_free_run()
{
    QFETCH(hold_loss, lose_hold);
    window_fixture fixture;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture));

    QVERIFY(press_until_driving(fixture, form.fwd, false, run_timeout_ms));
    // In the window and dialog rows no release is ever sent, so the stop expected below can only
    // come from the loss of the hold.
    lose_hold(form);
    QVERIFY(runs_end(form, run_timeout_ms));

    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

void tst_drive_runs::disconnect_during_a_run_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("free run") << "0";
    QTest::newRow("sonar-limited run") << "20";
}

void tst_drive_runs::disconnect_during_a_run()
{
    QFETCH(QString, limit);
    const bool sonar = limit != QLatin1String("0");
    // A steady 100 stays above the limit of 20, so the sonar-limited run does not reach its own
    // end before the disconnect.
    window_fixture fixture(scripted({100}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = limit, .update_sonar = true}));

    QVERIFY(press_until_driving(fixture, form.fwd, sonar, run_timeout_ms));
    // Not by mouse: a click elsewhere would end a held free run before the disconnect.
    form.button_con->click();
    window_fixture::wait_for_clicks();
    QVERIFY(!state().the_link.is_open());
    QVERIFY(runs_end(form, run_timeout_ms));
    // The run's end gives back the port lists it locked.
    QTRY_VERIFY_WITH_TIMEOUT(form.front_port->isEnabled(), run_timeout_ms);
    // Time for a telegram sent too late to show up, before the last one is taken to be final.
    QTest::qWait(500);

    const QStringList telegrams = fixture.telegrams();
    QVERIFY(!telegrams.isEmpty());
    // The stop has to get onto the line before the link closes, and nothing may follow it.
    QCOMPARE(telegrams.last(), stop_telegram);
    QCOMPARE(fixture.brick().motor_power(0), 0);
    QCOMPARE(form.output->text(), QStringLiteral("Disconnecting..."));
    // A disconnected window offers the connection controls only, whenever the run ended.
    for (QWidget* control : remote_controls(form))
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    for (QWidget* control : QList<QWidget*>{form.motor_port, form.front_port, form.back_port, form.bt_port, form.button_con})
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    // The first release lets go of a press that may still be held. The press after it is a new one
    // and must start no run on the closed link.
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(runs_ended(form));
}

using early_end = std::function<void(window_fixture&)>;
Q_DECLARE_METATYPE(early_end)

void tst_drive_runs::run_ended_before_driving_sends_nothing_data()
{
    QTest::addColumn<early_end>("end_early");
    // The motor telegrams expected over the whole test; an empty list means that neither a start
    // nor a stop was sent.
    QTest::addColumn<QStringList>("motor");

    // A second button on the held one starts a run that waits for the first one's stop.
    const auto second_press = [](window_fixture& fixture) {
        QVERIFY(press_until_driving(fixture, fixture.form().fwd, false, run_timeout_ms));
        QTest::mousePress(fixture.form().fwd, Qt::RightButton);
    };
    // One start and one stop, both from the first run. A second start would mean that the waiting
    // run drove although it had already been ended.
    const QStringList first_run_only{"run 46", "stop"};
    // The left button is still down when the telegrams are compared; the test releases it at its
    // end.
    QTest::newRow("second button released") << early_end([second_press](window_fixture& fixture) {
        second_press(fixture);
        QTest::mouseRelease(fixture.form().fwd, Qt::RightButton);
    }) << first_run_only;
    QTest::newRow("window closed") << early_end([second_press](window_fixture& fixture) {
        second_press(fixture);
        fixture.form().close();
    }) << first_run_only;
    // Pressed and released while something else held the link (a click's
    // exchanges, an earlier run's stop): once the run gets the link, it
    // starts no motor its release has already ended.
    QTest::newRow("released before the run got the link") << early_end([](window_fixture& fixture) {
        // The link is taken for 300 ms while the press and the release both fall within about the
        // first 100 ms, so the run is over before it can get the link.
        occupy_the_link_worker(std::chrono::milliseconds(300));
        QTest::mousePress(fixture.form().fwd, Qt::LeftButton);
        QTest::qWait(100);
        QTest::mouseRelease(fixture.form().fwd, Qt::LeftButton);
    }) << QStringList();
    // Replies come late, so Stop comes while the first reading is still on its way.
    QTest::newRow("Stop during a sonar-limited run's first reading") << early_end([](window_fixture& fixture) {
        // The reading will be 42, above the limit of 20, so without Stop the run would go on to
        // start the motor. Releasing the button does not end a sonar-limited run, which is why
        // Stop is needed.
        set_limit(fixture.form(), QStringLiteral("20"));
        fixture.brick().set_reply_delay(300);
        QTest::mousePress(fixture.form().fwd, Qt::LeftButton);
        QTest::mouseRelease(fixture.form().fwd, Qt::LeftButton);
        fixture.click(fixture.form().stop);
    }) << QStringList();
}

void tst_drive_runs::run_ended_before_driving_sends_nothing()
{
    QFETCH(early_end, end_early);
    QFETCH(QStringList, motor);
    window_fixture fixture(scripted({42}));
    TForm1& form = fixture.form();
    // Each pass takes a reading, so the first run is still driving when the second is ended.
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = true}));

    end_early(fixture);
    // Waits for the drive threads themselves rather than through the form, which one of the rows
    // has closed.
    QVERIFY(drive_thread::wait_for_all(std::chrono::milliseconds(run_timeout_ms)));
    QTest::qWait(500);

    QCOMPARE(motor_story(fixture.telegrams()), motor);
    QCOMPARE(fixture.brick().motor_power(0), 0);
    // A closed window is no longer visible, so the checks of its controls and the last release
    // apply only to the rows that leave it open.
    if (form.isVisible()) {
        QVERIFY(sonar_run_over(form, run_timeout_ms));
        check_sonar_run_lock(form, false);
        QTest::mouseRelease(form.fwd, Qt::LeftButton);
    }
}

void tst_drive_runs::closing_the_window_stops_the_motor_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("free run") << "0";
    QTest::newRow("sonar-limited run") << "20";
}

void tst_drive_runs::closing_the_window_stops_the_motor()
{
    QFETCH(QString, limit);
    // 100 keeps the sonar-limited run well clear of its limit of 20, so it is the closing that
    // ends it.
    window_fixture fixture(scripted({100}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = limit, .update_sonar = true}));

    QVERIFY(press_until_driving(fixture, form.fwd, false, run_timeout_ms));
    // Not by mouse: Exit clicked would end a held free run by itself.
    form.close();

    QVERIFY(drive_thread::wait_for_all(std::chrono::seconds(10)));
    QCOMPARE(fixture.telegrams().last(), stop_telegram);
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

void tst_drive_runs::idle_free_run_waits_without_spinning()
{
    window_fixture fixture(scripted({42}));
    TForm1& form = fixture.form();
    // With neither readings nor lengths to fetch, the run has nothing to do between its start and
    // its stop.
    QVERIFY(connect_for_a_run(fixture, {.update_length = false}));

    QVERIFY(press_until_driving(fixture, form.fwd, false, run_timeout_ms));
    const double cpu_before = process_cpu_seconds();
    QTest::qWait(1000);
    const double cpu_used = process_cpu_seconds() - cpu_before;
    // Well below one core busy for the second: the run waits rather than spins.
    QVERIFY2(cpu_used < 0.5, qPrintable(QStringLiteral("%1 s of CPU").arg(cpu_used)));
    // Still only the start: the idle second brought no measure, no length and no early stop.
    QCOMPARE(drive_story(fixture.telegrams()), QStringList{"run 46"});

    // Checking a box wakes the idle run.
    form.update_sonar->setChecked(true);
    // The reading can only appear if the waiting run notices the box while the button stays held.
    QTRY_COMPARE_WITH_TIMEOUT(form.distance_front->text(), QStringLiteral("42"), run_timeout_ms);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(runs_end(form, run_timeout_ms));
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
}

// Supplies main() with a QApplication, which widgets need. The .moc include below it is required
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_drive_runs)
#include "tst_drive_runs.moc"
