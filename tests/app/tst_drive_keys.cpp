// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of driving by keys alone, made through the window system (X key events
// on a display of the test's own) against the simulated brick: Space on a
// focused drive button and Up or Down elsewhere hold a run as a mouse button
// does, a held key's repeats change nothing, a second key ends the hold,
// Escape is Stop, and keys leave alone the controls that use them and the
// buttons that are greyed.
#include "drive_run_support.h"

#include "bitmap_button.h"
#include "memo.h"
#include "x_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>

class tst_drive_keys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void held_key_drives_data();
    void held_key_drives();
    void second_key_ends_the_hold();
    void escape_stops_a_sonar_limited_run_and_greyed_keys_do_nothing();
};

namespace {

constexpr int run_timeout_ms = 15000;
// Long enough for the desktop's key repeat to begin.
constexpr int hold_ms = 1200;

using focus_pick = std::function<QWidget*(TForm1&)>;

// Counts the repeats of held keys the window gets, and those whose release
// and press came apart so that the desktop could not mark them (a loaded
// machine): such a repeat ends the hold, as the window cannot tell it from a
// release without putting the stop off.
class repeat_count : public QObject {
public:
    repeat_count() { qApp->installEventFilter(this); }
    int repeats = 0;
    int unmarked = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!watched->isWindowType() || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress && key->isAutoRepeat())
            ++repeats;
        if (type == QEvent::KeyPress && !key->isAutoRepeat() && key->timestamp() == released_at_)
            ++unmarked;
        if (type == QEvent::KeyRelease && !key->isAutoRepeat())
            released_at_ = key->timestamp();
        return false;
    }

private:
    quint64 released_at_ = 0;
};

// Gives the window the keyboard, with focus on the widget.
bool focus_on(TForm1& form, QWidget* widget)
{
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return false;
    widget->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([widget] { return widget->hasFocus(); }, 5000);
}

} // namespace

Q_DECLARE_METATYPE(focus_pick)

void tst_drive_keys::initTestCase()
{
    QVERIFY2(x_input().ok(), "needs an X display with the XTest extension (run under on_xvfb)");
}

void tst_drive_keys::held_key_drives_data()
{
    QTest::addColumn<focus_pick>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("story");

    const QStringList forward{"run 46", "stop"};
    const QStringList reverse{"run BA", "stop"};
    QTest::newRow("Space on Forward") << focus_pick([](TForm1& f) { return f.fwd; }) << int(Qt::Key_Space)
                                      << forward;
    QTest::newRow("Space on Reverse") << focus_pick([](TForm1& f) { return f.rev; }) << int(Qt::Key_Space)
                                      << reverse;
    QTest::newRow("Up on Forward") << focus_pick([](TForm1& f) { return f.fwd; }) << int(Qt::Key_Up) << forward;
    QTest::newRow("Up on a check box") << focus_pick([](TForm1& f) { return f.update_sonar; }) << int(Qt::Key_Up)
                                       << forward;
    QTest::newRow("Down on an Update button") << focus_pick([](TForm1& f) { return f.get_length; })
                                              << int(Qt::Key_Down) << reverse;
    QTest::newRow("Down on Connect") << focus_pick([](TForm1& f) { return f.button_con; }) << int(Qt::Key_Down)
                                     << reverse;
    QTest::newRow("Space on Stop") << focus_pick([](TForm1& f) { return f.stop; }) << int(Qt::Key_Space)
                                   << QStringList{"stop"};
    QTest::newRow("Up in the speed slider") << focus_pick([](TForm1& f) { return f.speed; }) << int(Qt::Key_Up)
                                            << QStringList();
    QTest::newRow("Down in the limit box") << focus_pick([](TForm1& f) { return f.sonar_limit; })
                                           << int(Qt::Key_Down) << QStringList();
    QTest::newRow("Up in a port list") << focus_pick([](TForm1& f) { return f.motor_port; }) << int(Qt::Key_Up)
                                       << QStringList();
}

void tst_drive_keys::held_key_drives()
{
    QFETCH(focus_pick, focus);
    QFETCH(int, key);
    QFETCH(QStringList, story);
    window_fixture fixture;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = false, .update_length = false}));
    QVERIFY(focus_on(form, focus(form)));
    const bool drives = story.size() > 1;
    x_input x;
    repeat_count seen;

    x.key_down(Qt::Key(key));
    if (drives)
        QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    QTest::qWait(hold_ms);
    if (seen.unmarked == 0)
        QCOMPARE(fixture.brick().motor_power(0) != 0, drives);
    x.key_up(Qt::Key(key));
    QVERIFY(runs_end(form, run_timeout_ms));

    QCOMPARE(motor_story(fixture.telegrams()), story);
    QCOMPARE(fixture.brick().motor_power(0), 0);
    qInfo("%d repeats of the held key, %d unmarked", seen.repeats, seen.unmarked);
}

void tst_drive_keys::second_key_ends_the_hold()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = false, .update_length = false}));
    QVERIFY(focus_on(form, form.update_length));
    x_input x;

    x.key_down(Qt::Key_Up);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    x.key_down(Qt::Key_Down);
    QVERIFY(runs_end(form, run_timeout_ms));
    // The run's stop may still be on its way through the line.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.brick().motor_power(0), 0, run_timeout_ms);
    QTest::qWait(hold_ms);
    x.key_up(Qt::Key_Down);
    x.key_up(Qt::Key_Up);

    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    QCOMPARE(form.update_length->isChecked(), false);
}

// Up starts a run that goes on by itself; while it locks the drive buttons,
// Down starts nothing.
void tst_drive_keys::escape_stops_a_sonar_limited_run_and_greyed_keys_do_nothing()
{
    window_fixture fixture(scripted({100}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("20")}));
    QVERIFY(focus_on(form, form.update_sonar));
    x_input x;

    x.key_down(Qt::Key_Up);
    x.key_up(Qt::Key_Up);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    QVERIFY(!form.rev->isEnabled());
    x.key_down(Qt::Key_Down);
    x.key_up(Qt::Key_Down);
    QTest::qWait(500);
    QVERIFY(fixture.brick().motor_power(0) > 0);
    x.key_down(Qt::Key_Escape);
    x.key_up(Qt::Key_Escape);
    QVERIFY(sonar_run_over(form, run_timeout_ms));

    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    QCOMPARE(fixture.brick().motor_power(0), 0);
}

QTEST_MAIN(tst_drive_keys)
#include "tst_drive_keys.moc"
