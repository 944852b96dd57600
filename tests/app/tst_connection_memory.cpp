// SPDX-License-Identifier: GPL-3.0-or-later
// The connection remembered between starts: a Connect that succeeds notes the
// COM name and the three device ports, the next start selects them again,
// everything that drives starts as designed, and --defaults neither restores
// nor saves.
#include "window_fixture.h"
#include "window_states.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include <cstdlib>

#include "memo.h"

// Checks what one window leaves for the next by way of the fixture's settings file. A test fills
// that file by a successful connect or writes it directly, calls reopen_window, and compares the
// new window's lists with the saved or the designed entries. The window restores while it opens,
// so the file has to be complete before reopen_window. References taken from fixture.form() belong
// to the window of that moment and are fetched again after a reopen. Selecting restored entries is
// kept apart from acting on them: state() takes up the ports at the next connect.
class tst_connection_memory : public QObject {
    Q_OBJECT

private slots:
    void nothing_saved_starts_as_designed();
    void a_connect_that_succeeds_is_selected_at_the_next_start();
    void a_saved_entry_the_list_lacks_keeps_the_designed_choice_data();
    void a_saved_entry_the_list_lacks_keeps_the_designed_choice();
    void defaults_restore_nothing_and_save_nothing();
    void a_file_that_cannot_be_read_or_written_costs_nothing();
};

namespace {

struct choices {
    // Holds the entries as text, the form in which they are saved. The four fields have the same
    // type, so a brace list in another order than com, motor, front, back would compile and
    // compare the wrong lists.
    QString com, motor, front, back;
};

choices choices_of(const TForm1& form)
{
    return {form.bt_port->currentText(), form.motor_port->currentText(), form.front_port->currentText(),
            form.back_port->currentText()};
}

void check_choices(const TForm1& form, const choices& expected)
{
    const choices shown = choices_of(form);
    // A failed QCOMPARE marks the running test as failed and returns from this helper, so the
    // fields after it are not compared.
    QCOMPARE(shown.com, expected.com);
    QCOMPARE(shown.motor, expected.motor);
    QCOMPARE(shown.front, expected.front);
    QCOMPARE(shown.back, expected.back);
}

// Serves both as the expectation for a start with nothing saved and as the source of the fallback
// for a single spoiled entry.
const choices designed{QStringLiteral("COM2"), QStringLiteral("Port A"), QStringLiteral("Port 1"),
                       QStringLiteral("Port 2")};

// What drives starts as designed at every start, whatever was chosen before.
void check_driving_choices_as_designed(const TForm1& form)
{
    QCOMPARE(form.speed->value(), 7);
    QCOMPARE(form.sonar_limit->text(), QStringLiteral("0"));
    QVERIFY(!form.set_inch->isChecked());
    QCOMPARE(form.unit->text(), QStringLiteral("cm"));
    QVERIFY(form.update_length->isChecked());
    QVERIFY(!form.update_sonar->isChecked());
}

// Picks the entry in the list's popup as the operator does.
void pick(QComboBox* list, const QString& entry)
{
    const int index = list->findText(entry);
    QVERIFY(index >= 0);
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    // The popup opens on the current entry, so the distance from there gives the keys: from Port 1
    // to Port 3 it is 2, two times Down; back again it is -2, two times Up. At 0 Return alone
    // confirms the entry.
    const int steps = index - list->currentIndex();
    for (int step = 0; step < std::abs(steps); ++step)
        QTest::keyClick(list->view(), steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(list->view(), Qt::Key_Return);
    window_fixture::wait_for_clicks();
    // The popup has to be gone before the next pick or click, since an open one takes the keyboard
    // and mouse.
    QTRY_VERIFY(!list->view()->isVisible());
    QCOMPARE(list->currentText(), entry);
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be opened gives an empty array, the same as an empty file;
    // a caller comparing two results has to make sure first that there is content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void tst_connection_memory::nothing_saved_starts_as_designed()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
#ifndef Q_OS_WIN
    // The user's file lies in the config folder, where the fixture keeps its own.
    QCOMPARE(connection_memory::user_file(), fixture.memory().file());
#endif
    check_choices(form, designed);
    check_driving_choices_as_designed(form);

    // A Connect that fails notes nothing.
    fixture.brick().set_silent(true);
    fixture.click_connect();
    check_disconnected(form, QStringLiteral("No KORA!"));
    QVERIFY(!QFile::exists(fixture.memory().file()));
}

void tst_connection_memory::a_connect_that_succeeds_is_selected_at_the_next_start()
{
    sim_options brick;
    // The simulated devices sit where the lists will point: index 2 is Port C or Port 3, index 3
    // is Port 4.
    brick.motor_port = 2;
    brick.front_sensor_port = 2;
    brick.back_sensor_port = 3;
    window_fixture fixture(brick, 7);
    TForm1& form = fixture.form();
    pick(form.motor_port, QStringLiteral("Port C"));
    pick(form.front_port, QStringLiteral("Port 3"));
    pick(form.back_port, QStringLiteral("Port 4"));
    // These four values and the inch box below are moved away from the designed ones, so that a
    // value carried over to the next window would show.
    form.speed->setValue(3);
    form.sonar_limit->setText(QStringLiteral("30"));
    form.update_length->setChecked(false);
    form.update_sonar->setChecked(true);
    fixture.click_connect();
    check_connected(form);
    fixture.click(form.set_inch);
    QVERIFY(form.set_inch->isChecked());
    fixture.clear_telegrams();

    fixture.reopen_window();

    TForm1& next = fixture.form();
    const choices saved{QStringLiteral("COM7"), QStringLiteral("Port C"), QStringLiteral("Port 3"),
                        QStringLiteral("Port 4")};
    check_choices(next, saved);
    check_driving_choices_as_designed(next);
    check_disconnected(next, QStringLiteral("Not connected"));
    // Neither closing the connected window nor restoring the entries in the new one may send
    // anything.
    QCOMPARE(fixture.telegrams(), QStringList());

    // Nothing is picked before this click, so the connection and the ports compared below come
    // from the restored entries.
    fixture.click(next.button_con);
    check_connected(next);
    QCOMPARE(state().the_motor.port, 2);
    QCOMPARE(state().front_sensor.port, 2);
    QCOMPARE(state().back_sensor.port, 3);
    // The lists' handlers know the restored entries: picking the designed one is a change.
    pick(next.front_port, QStringLiteral("Port 1"));
    QCOMPARE(state().front_sensor.port, 0);
    pick(next.motor_port, QStringLiteral("Port A"));
    QCOMPARE(state().the_motor.port, 0);
}

void tst_connection_memory::a_saved_entry_the_list_lacks_keeps_the_designed_choice_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // An entry counts when it matches a list entry exactly: another case, a bare index or a number
    // past the end is refused, not converted.
    QTest::newRow("COM0") << "com" << "COM0";
    QTest::newRow("COM100, past the list") << "com" << "COM100";
    QTest::newRow("a path for a COM name") << "com" << "/dev/ttyUSB0";
    QTest::newRow("Port D") << "motor" << "Port D";
    QTest::newRow("an index for a port") << "motor" << "2";
    QTest::newRow("port 3 in lower case") << "front" << "port 3";
    QTest::newRow("Port 5") << "back" << "Port 5";
    QTest::newRow("empty") << "back" << "";
}

// Each row spoils one of four saved entries: the other three come back.
void tst_connection_memory::a_saved_entry_the_list_lacks_keeps_the_designed_choice()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    window_fixture fixture;
    {
        // The block ends the life of the QSettings object, whose destructor writes pending values
        // to the file, before the window reads it. The four entries differ from the designed ones,
        // so a restored entry cannot be mistaken for a fallback.
        QSettings file(fixture.memory().file(), QSettings::IniFormat);
        file.setValue(QStringLiteral("connection/com"), QStringLiteral("COM9"));
        file.setValue(QStringLiteral("connection/motor"), QStringLiteral("Port B"));
        file.setValue(QStringLiteral("connection/front"), QStringLiteral("Port 4"));
        file.setValue(QStringLiteral("connection/back"), QStringLiteral("Port 3"));
        // Overwrites one of the four values above, as it uses the same key.
        file.setValue(QStringLiteral("connection/") + key, value);
    }

    fixture.reopen_window();

    choices expected{QStringLiteral("COM9"), QStringLiteral("Port B"), QStringLiteral("Port 4"),
                     QStringLiteral("Port 3")};
    // Points to the field that the row spoils. With "front", expected.front becomes Port 1, while
    // COM9, Port B and Port 3 stay as saved.
    QString choices::*spoiled = key == QLatin1String("com")     ? &choices::com
                              : key == QLatin1String("motor") ? &choices::motor
                              : key == QLatin1String("front") ? &choices::front
                                                              : &choices::back;
    expected.*spoiled = designed.*spoiled;
    check_choices(fixture.form(), expected);
    // Selecting them ran no handler: the sensors stay unbound until a connect.
    QCOMPARE(state().front_sensor.link, nullptr);
    QCOMPARE(state().back_sensor.link, nullptr);
    // Where the list shows Port B, index 1, the motor still has port 0: the choice is not passed
    // on yet.
    QCOMPARE(state().the_motor.port, 0);
}

void tst_connection_memory::defaults_restore_nothing_and_save_nothing()
{
    sim_options brick;
    brick.back_sensor_port = 3;
    window_fixture fixture(brick, 5);
    pick(fixture.form().back_port, QStringLiteral("Port 4"));
    fixture.click_connect();
    check_connected(fixture.form());
    const QByteArray saved = file_bytes(fixture.memory().file());
    // Proves that the first window did save; otherwise the comparison at the end could match two
    // empty arrays.
    QVERIFY(saved.contains("Port 4"));

    fixture.reopen_window(connection_memory::none());

    TForm1& form = fixture.form();
    check_choices(form, designed);
    check_driving_choices_as_designed(form);
    // Port B differs from the saved Port A, so a save by the connect below would change the file's
    // bytes.
    pick(form.motor_port, QStringLiteral("Port B"));
    form.bt_port->setCurrentIndex(4); // COM5
    fixture.click(form.button_con);
    check_connected(form);
    QCOMPARE(file_bytes(fixture.memory().file()), saved);
}

void tst_connection_memory::a_file_that_cannot_be_read_or_written_costs_nothing()
{
    window_fixture fixture;
    const QString path = fixture.memory().file();
    // Nothing has been saved yet, so the folder may not exist, and QFile does not create it.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile junk(path);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // The length is given because the data starts with a zero byte, where a QByteArray built
        // without one would end.
        junk.write(QByteArray("\x00\xff[connection\ncom=\x01COM\xfe\n=\n[[", 24));
    }
    fixture.reopen_window();
    check_choices(fixture.form(), designed);

    // A folder where the file should be: the Connect goes on as if it were saved.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    fixture.reopen_window();
    check_choices(fixture.form(), designed);
    fixture.click_connect();
    check_connected(fixture.form());
}

QTEST_MAIN(tst_connection_memory)
#include "tst_connection_memory.moc"
