// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the readouts on demand, the length reset and the switch between
// centimetres and inches, through the window's buttons against the simulated brick.
#include "window_fixture.h"

#include "memo.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

// Drives the real window against a simulated brick and checks what each readout shows after a
// click, in centimetres and in inches. A test builds its own window_fixture, connects, picks the
// unit, and only then plants readings or a limit, so that nothing done earlier changes what it
// checks. The data tables name a button by a word, which controls_named turns into the widget to
// click and the display to read. Expected texts are compared letter by letter, so rounding, sign
// and decimal point all count.
class tst_readouts : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here and calls a slot's namesake ending
    // in _data first, to fill its rows. Renaming one of a pair without the other leaves the test
    // without data.
    void runs_under_the_locale_it_was_started_with();
    void update_and_reset_data();
    void update_and_reset();
    void unit_switch_data();
    void unit_switch();
    void unit_switch_writes_the_shown_readouts_again_data();
    void unit_switch_writes_the_shown_readouts_again();
};

namespace {

// Sensors and motors are numbered apart: front_port and motor_port are both 0 and don't collide.
constexpr int front_port = 0;
constexpr int back_port = 1;
constexpr int motor_port = 0;
// What the sensor that is not asked reads, so a mix-up of the two shows.
constexpr int other_reading = 111;
// A limit accepted before the switch; a refused or invalid limit leaves it.
constexpr int earlier_limit = 7;

// Both pointers are borrowed from the form, so a value of this type must not outlive the fixture
// it came from.
struct readout_controls {
    QPushButton* button;
    memo* display;
};

// "length" and "reset" share one display, since a reset shows its result where the length stands.
// A word that is none of the first three falls through to the reset button, so a misspelt row
// would click reset.
readout_controls controls_named(TForm1& form, const QString& button)
{
    if (button == QLatin1String("front"))
        return {form.get_distance_front, form.distance_front};
    if (button == QLatin1String("back"))
        return {form.get_distance_back, form.distance_back};
    if (button == QLatin1String("length"))
        return {form.get_length, form.show_length};
    return {form.reset_distance, form.show_length};
}

void connect_in_mode(window_fixture& fixture, bool inches)
{
    fixture.click_connect();
    QCOMPARE(fixture.form().output->text(), QStringLiteral("Connection OK!"));
    // The click toggles the box, so this counts on a new window starting in centimetres; the check
    // below runs in both modes and catches a different start.
    if (inches)
        window_fixture::click(fixture.form().set_inch);
    QCOMPARE(fixture.form().set_inch->isChecked(), inches);
}

void check_unit_labels(TForm1& form, const QString& unit_name)
{
    for (QLabel* label : {form.Label2, form.Label10, form.unit, form.Label8})
        QCOMPARE(label->text(), unit_name);
    // These two captions carry no unit and have to read the same in both modes.
    for (QLabel* label : {form.Label4, form.Label6})
        QCOMPARE(label->text(), QStringLiteral("Distance:"));
}

} // namespace

// Registered a second time under a comma locale: that run must really have one.
void tst_readouts::runs_under_the_locale_it_was_started_with()
{
    if (!qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("de_DE")))
        QSKIP("started under the default locale");
    // The rows below expect a point, as in "9.84", under this locale too, so the readouts these
    // buttons write must not follow the system's decimal sign.
    QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
}

void tst_readouts::update_and_reset_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("inches");
    QTest::addColumn<int>("value"); // the sensor's reading, or the block tacho count
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored_length");

    QTest::newRow("front 25 cm") << "front" << false << 25 << "25" << 0.0;
    QTest::newRow("front 25 in inches") << "front" << true << 25 << "9.84" << 0.0;
    // 50 x 0.3937 is 19.685, right between 19.68 and 19.69, so the text depends on the precision
    // the product is worked out in.
    QTest::newRow("front 50 in inches, in double") << "front" << true << 50 << "19.69" << 0.0;
    QTest::newRow("back 25 in inches") << "back" << true << 25 << "9.84" << 0.0;
    // A count is 0.025 cm, so 3600 counts make 90. The stored 90.00000134 is what the factor gives
    // when held in single precision (0.0250000004) and multiplied in double.
    QTest::newRow("length 3600 counts, cm") << "length" << false << 3600 << "90" << 90.00000134;
    QTest::newRow("length 3600 counts, inches") << "length" << true << 3600 << "35.43" << 35.43300085;
    // The same small excess puts 100 counts at 2.50000004, which rounds to 3; an exact 2.5 rounded
    // half to even would show 2.
    QTest::newRow("length 100 counts, just above 2.5 cm") << "length" << false << 100 << "3" << 2.50000004;
    // -0.25 rounds to zero but keeps its sign, so the text is "-0". The limit box differs: there
    // the sign of a zero is dropped.
    QTest::newRow("length -10 counts, cm") << "length" << false << -10 << "-0" << -0.25000000;
    QTest::newRow("length -10 counts, inches") << "length" << true << -10 << "-0.10" << -0.09842500;
    QTest::newRow("reset, cm") << "reset" << false << 3600 << "0" << 0.0;
    QTest::newRow("reset, inches") << "reset" << true << 3600 << "0" << 0.0;
}

void tst_readouts::update_and_reset()
{
    QFETCH(QString, button);
    QFETCH(bool, inches);
    QFETCH(int, value);
    QFETCH(QString, shown);
    QFETCH(double, stored_length);
    window_fixture fixture;
    TForm1& form = fixture.form();
    connect_in_mode(fixture, inches);
    // In a length or reset row neither sensor is asked, so both read 111.
    fixture.brick().set_readings(front_port, {button == QLatin1String("front") ? value : other_reading});
    fixture.brick().set_readings(back_port, {button == QLatin1String("back") ? value : other_reading});
    // Set in the sensor rows as well: a front row with 25 also has 25 counts waiting, and the
    // length display must still show "-".
    fixture.brick().set_block_tacho_count(motor_port, value);
    // Drops what connecting sent, so the reset row can demand exactly one telegram.
    fixture.clear_telegrams();

    const readout_controls controls = controls_named(form, button);
    window_fixture::click(controls.button);

    QCOMPARE(controls.display->text(), shown);
    // A click writes its own display only; the others keep the "-" they show before any readout.
    for (memo* display : {form.distance_front, form.distance_back, form.show_length}) {
        if (display != controls.display)
            QCOMPARE(display->text(), QStringLiteral("-"));
    }
    const double last_length = state().last_length;
    // The tolerance is absolute and tight enough to tell 90.00000134 from a plain 90. On failure
    // the message prints 17 digits, enough to identify the double.
    QVERIFY2(qAbs(last_length - stored_length) < 1e-8, qPrintable(QString::number(last_length, 'g', 17)));
    QCOMPARE(float(state().last_distance), 0.0f); // a distance on demand is not kept
    if (button == QLatin1String("reset")) {
        QCOMPARE(fixture.telegrams(), QStringList{QStringLiteral("04 00 80 0A 00 01")});
        QCOMPARE(fixture.brick().block_tacho_count(), 0);
    }
}

void tst_readouts::unit_switch_data()
{
    QTest::addColumn<bool>("from_inches");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("converted");
    // The box's text is converted even when the limit is then refused, so the text and limit_value
    // are checked separately.
    QTest::addColumn<int>("limit_after"); // limit_value, earlier_limit where none was accepted
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");

    const QString none;
    // Held as int because a value streamed into a row must have exactly its column's type.
    const int no_icon = QMessageBox::NoIcon;
    // To inches the limit rounds up: 15 cm is 5.91 in and becomes 6. To centimetres it is cut: 79
    // in is 200.66 cm and becomes 200. Nearest rounding would fail both the 79 in row and the 100
    // cm row (39.37 becomes 40).
    QTest::newRow("15 cm up to 6 in") << false << "15" << "6" << 6 << none << none << no_icon;
    QTest::newRow("6 in down to 15 cm") << true << "6" << "15" << 15 << none << none << no_icon;
    QTest::newRow("200 cm up to 79 in") << false << "200" << "79" << 79 << none << none << no_icon;
    QTest::newRow("79 in down to 200 cm") << true << "79" << "200" << 200 << none << none << no_icon;
    QTest::newRow("10 cm up to 4 in") << false << "10" << "4" << 4 << none << none << no_icon;
    QTest::newRow("4 in down to 10 cm") << true << "4" << "10" << 10 << none << none << no_icon;
    QTest::newRow("100 cm up to 40 in") << false << "100" << "40" << 40 << none << none << no_icon;
    // Together with the row above, this shows that a switch there and back need not restore the
    // limit: 100 cm becomes 40 in, and 40 in is 101.6 cm, cut to 101.
    QTest::newRow("40 in down to 101 cm") << true << "40" << "101" << 101 << none << none << no_icon;
    QTest::newRow("-1 cm to 0, not -0") << false << "-1" << "0" << 0 << none << none << no_icon;
    QTest::newRow("-0 in to 0, not -0") << true << "-0" << "0" << 0 << none << none << no_icon;

    const QString limit_caption = QStringLiteral("Error - Limit");
    const QString cm_range = QStringLiteral("Limit must be 0 or between 10 and 200");
    const QString inch_range = QStringLiteral("Limit must be 0 or between 4 and 80");
    const int warning = QMessageBox::Warning;
    // 80 in is the highest limit inches take, yet its 203 cm is over 200. The message names the
    // range of the unit switched to, not the one left.
    QTest::newRow("80 in down to 203 cm, out of range")
        << true << "80" << "203" << earlier_limit << cm_range << limit_caption << warning;
    QTest::newRow("300 cm up to 119 in, out of range")
        << false << "300" << "119" << earlier_limit << inch_range << limit_caption << warning;
    QTest::newRow("999 in down to 2537 cm, no digit grouping")
        << true << "999" << "2537" << earlier_limit << cm_range << limit_caption << warning;

    const QString title = QStringLiteral("Verimo");
    const int critical = QMessageBox::Critical;
    // Text that is no integer can't be converted: it stays as typed, the message quotes it, and
    // the box is an error under the program's title instead of a limit warning.
    QTest::newRow("empty, to inches")
        << false << "" << "" << earlier_limit << "'' is not a valid integer value." << title << critical;
    QTest::newRow("line break typed, to cm")
        << true << "12\n" << "12\n" << earlier_limit << "'12\n' is not a valid integer value." << title
        << critical;
}

void tst_readouts::unit_switch()
{
    QFETCH(bool, from_inches);
    QFETCH(QString, limit);
    QFETCH(QString, converted);
    QFETCH(int, limit_after);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    window_fixture fixture;
    TForm1& form = fixture.form();
    connect_in_mode(fixture, from_inches);
    {
        // The braces release the lock before the click further down. No row converts to 7, so
        // finding 7 afterwards means the limit was left alone.
        std::lock_guard guard(state().settings_lock);
        state().limit_value = earlier_limit;
    }
    // Typed after connect_in_mode, whose own click on the Inch box would otherwise convert it
    // already.
    form.sonar_limit->setText(limit);

    QList<message_box_seen> boxes;
    {
        // Must exist before the click, because a modal box holds the click until it is answered.
        // The list is copied out, as the answerer ends with this block.
        message_box_answerer answerer;
        window_fixture::click(form.set_inch);
        boxes = answerer.seen();
    }

    const bool inches = !from_inches;
    QCOMPARE(form.set_inch->isChecked(), inches);
    check_unit_labels(form, inches ? QStringLiteral("inch") : QStringLiteral("cm"));
    QCOMPARE(form.sonar_limit->text(), converted);
    QCOMPARE(state().limit_value, limit_after);
    // A failed comparison leaves the test here, so boxes[0] below is read only when there is one.
    QCOMPARE(boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(boxes[0].text, message);
        QCOMPARE(boxes[0].caption, caption);
        QCOMPARE(int(boxes[0].icon), icon);
    }
    // The factor and format have switched, whatever became of the limit.
    fixture.brick().set_readings(front_port, {25});
    window_fixture::click(form.get_distance_front);
    QCOMPARE(form.distance_front->text(), inches ? QStringLiteral("9.84") : QStringLiteral("25"));
}

void tst_readouts::unit_switch_writes_the_shown_readouts_again_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("from_inches");
    QTest::addColumn<int>("value"); // the sensor's reading, or the block tacho count
    QTest::addColumn<QString>("shown_before");
    QTest::addColumn<QString>("shown_after");

    QTest::newRow("front 120 cm to inches") << "front" << false << 120 << "120" << "47.24";
    QTest::newRow("back 25 cm to inches") << "back" << false << 25 << "25" << "9.84";
    QTest::newRow("front 50 in inches to cm") << "front" << true << 50 << "19.69" << "50";
    QTest::newRow("length 3600 counts to inches") << "length" << false << 3600 << "90" << "35.43";
    // The row that tells a rewrite from the reading apart from a conversion of the shown text: on
    // the second click "-0" has to become "-0.10" again, which the text alone can't give.
    QTest::newRow("length -10 counts in inches to cm") << "length" << true << -10 << "-0.10" << "-0";
    QTest::newRow("reset's 0 stays 0") << "reset" << false << 3600 << "0" << "0";
}

// A number under the wrong unit is a wrong result: the Inch box writes every
// value on show again from its reading, in the new unit, and back.
void tst_readouts::unit_switch_writes_the_shown_readouts_again()
{
    QFETCH(QString, button);
    QFETCH(bool, from_inches);
    QFETCH(int, value);
    QFETCH(QString, shown_before);
    QFETCH(QString, shown_after);
    window_fixture fixture;
    TForm1& form = fixture.form();
    connect_in_mode(fixture, from_inches);
    fixture.brick().set_readings(front_port, {value});
    fixture.brick().set_readings(back_port, {value});
    fixture.brick().set_block_tacho_count(motor_port, value);
    const readout_controls controls = controls_named(form, button);
    window_fixture::click(controls.button);
    QCOMPARE(controls.display->text(), shown_before);
    // Another reading would show the switch's effect on its own: none is taken.
    fixture.brick().set_readings(front_port, {other_reading});
    fixture.brick().set_readings(back_port, {other_reading});
    fixture.brick().set_block_tacho_count(motor_port, other_reading);
    fixture.clear_telegrams();

    window_fixture::click(form.set_inch);
    QCOMPARE(controls.display->text(), shown_after);
    window_fixture::click(form.set_inch);
    QCOMPARE(controls.display->text(), shown_before);
    // Two switches, no telegram: the new texts come from what the program kept, without asking the
    // brick.
    QCOMPARE(fixture.telegrams(), QStringList());
    // A display that has shown nothing yet must keep its "-" and not turn into a converted 0.
    for (memo* display : {form.distance_front, form.distance_back, form.show_length}) {
        if (display != controls.display)
            QCOMPARE(display->text(), QStringLiteral("-"));
    }
}

// The generated main makes the application object the window needs. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(tst_readouts)
#include "tst_readouts.moc"
