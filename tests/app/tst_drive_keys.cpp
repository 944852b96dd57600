// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of driving by keys alone, made through the window system (X key events
// on a display of the test's own) against the simulated brick: Space on a
// focused drive button and Up or Down elsewhere hold a run as a mouse button
// does, a held key's repeats change nothing (also unpaired, with every core
// busy), a second key ends the hold, Escape is Stop, and keys leave alone the
// controls that use them and the buttons that are greyed; a release a popup
// gets or the window never gets still ends the hold (the hand is read), and
// Connect leaves the focus on Stop.
#include "drive_run_support.h"

#include "bitmap_button.h"
#include "core_load.h"
#include "memo.h"
#include "x_input.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>
#include <memory>

class tst_drive_keys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void held_key_drives_data();
    void held_key_drives();
    void second_key_ends_the_hold();
    void escape_stops_a_sonar_limited_run_and_greyed_keys_do_nothing();
    void release_in_a_popup_ends_the_hold_data();
    void release_in_a_popup_ends_the_hold();
    void lost_release_ends_the_hold_data();
    void lost_release_ends_the_hold();
    void held_key_lasts_under_full_load();
    void connect_leaves_the_focus_on_stop();
};

namespace {

constexpr int run_timeout_ms = 15000;
// Long enough for the desktop's key repeat to begin.
constexpr int hold_ms = 1200;

using focus_pick = std::function<QWidget*(TForm1&)>;

// Counts the repeats of held keys the window gets, and those whose release
// and press came apart so that the desktop could not mark them (a loaded
// machine): the hold goes on through them, as the key is seen still down.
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

// Opens a popup of the window by the mouse: it takes the keyboard while the
// window keeps it.
using popup_opening = std::function<void(x_input&, TForm1&)>;

// Eats the window's releases of a key or mouse button, as a grab or a
// busy window system may lose them.
class lost_releases : public QObject {
public:
    lost_releases() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            return true;
        return event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat();
    }
};

bool shows_connected(TForm1& form)
{
    return form.output->text() == QStringLiteral("Connection OK!") && form.button_con->isEnabled();
}

} // namespace

Q_DECLARE_METATYPE(focus_pick)
Q_DECLARE_METATYPE(popup_opening)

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
    QVERIFY(connect_for_keys(fixture, form.update_length));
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

void tst_drive_keys::release_in_a_popup_ends_the_hold_data()
{
    QTest::addColumn<popup_opening>("open");

    QTest::newRow("a port list's drop-down") << popup_opening([](x_input& x, TForm1& f) { x.click(f.motor_port); });
    QTest::newRow("the limit box's context menu") << popup_opening([](x_input& x, TForm1& f) {
        x.move_to(f.sonar_limit);
        x.press(Qt::RightButton);
        x.release(Qt::RightButton);
    });
}

// Up held with the focus on Exit; the popup, opened by the mouse, gets Up's
// release. The motor stops while the popup is still open.
void tst_drive_keys::release_in_a_popup_ends_the_hold()
{
    QFETCH(popup_opening, open);
    window_fixture fixture;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_keys(fixture, form.Button1));
    const int motor_port = form.motor_port->currentIndex();
    x_input x;

    x.key_down(Qt::Key_Up);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    open(x, form);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), run_timeout_ms);
    x.key_up(Qt::Key_Up);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.brick().motor_power(0), 0, 3000);
    QVERIFY(QApplication::activePopupWidget());
    x.key_down(Qt::Key_Escape);
    x.key_up(Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), run_timeout_ms);
    QVERIFY(runs_end(form, run_timeout_ms));

    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    QCOMPARE(form.motor_port->currentIndex(), motor_port);
}

void tst_drive_keys::lost_release_ends_the_hold_data()
{
    QTest::addColumn<bool>("by_key");

    QTest::newRow("Up") << true;
    QTest::newRow("the mouse on Forward") << false;
}

// The window never gets the release: the hand, seen off the key or button,
// ends the hold all the same.
void tst_drive_keys::lost_release_ends_the_hold()
{
    QFETCH(bool, by_key);
    window_fixture fixture;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_keys(fixture, form.update_length));
    x_input x;

    if (by_key) {
        x.key_down(Qt::Key_Up);
    } else {
        x.move_to(form.fwd);
        x.press();
    }
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    {
        lost_releases eaten;
        if (by_key)
            x.key_up(Qt::Key_Up);
        else
            x.release();
        QTRY_COMPARE_WITH_TIMEOUT(fixture.brick().motor_power(0), 0, 3000);
        QVERIFY(runs_end(form, run_timeout_ms));
    }
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    QVERIFY(!form.fwd->isDown());
}

// Every core busy while Up is held, the key repeating fast: repeats whose
// release and press the window system could not pair go by, and the motor
// runs until the key's own release.
void tst_drive_keys::held_key_lasts_under_full_load()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_keys(fixture, form.update_length));
    x_input x;
    // The server's own rate comes back however the test ends.
    const std::unique_ptr<x_input, void (*)(x_input*)> fast_repeat(&x, [](x_input* x) { x->set_key_repeat(660, 40); });
    x.set_key_repeat(200, 10);
    repeat_count seen;

    x.key_down(Qt::Key_Up);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    bool drove_throughout = true;
    {
        const core_load load(std::chrono::seconds(5));
        for (int look = 0; look < 30; ++look) {
            QTest::qWait(100);
            drove_throughout = drove_throughout && fixture.brick().motor_power(0) != 0;
        }
    }
    x.key_up(Qt::Key_Up);
    QVERIFY(runs_end(form, run_timeout_ms));

    const QString repeats = QString::asprintf("%d repeats, %d unmarked", seen.repeats, seen.unmarked);
    QVERIFY2(drove_throughout, qPrintable(repeats));
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run 46", "stop"}));
    qInfo("%s", qPrintable(repeats));
}

// Connect greys itself while it has the focus: the focus ends on Stop, where
// Down reverses, not on a port list, where it would pick another port.
void tst_drive_keys::connect_leaves_the_focus_on_stop()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    fixture.select_port(2);
    QVERIFY(focus_on(form, form.button_con));
    const int motor_port = form.motor_port->currentIndex();
    x_input x;

    x.click(form.button_con);
    QTRY_VERIFY_WITH_TIMEOUT(shows_connected(form), run_timeout_ms);
    QCOMPARE(QApplication::focusWidget(), form.stop);
    fixture.clear_telegrams();
    x.key_down(Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.brick().motor_power(0) != 0, run_timeout_ms);
    x.key_up(Qt::Key_Down);
    QVERIFY(runs_end(form, run_timeout_ms));

    QCOMPARE(form.motor_port->currentIndex(), motor_port);
    QCOMPARE(motor_story(fixture.telegrams()), (QStringList{"run BA", "stop"}));
}

QTEST_MAIN(tst_drive_keys)
#include "tst_drive_keys.moc"
