// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: logging off or shutting down asks the program's message loop
// (WM_QUERYENDSESSION, then WM_ENDSESSION); the end paths the program
// installs stop every motor before the answer. Run under Wine, which delivers
// both messages to a program's message loop.
#include "drive_run_support.h"
#include "program_end.h"
#include "window_fixture.h"

#include "bitmap_button.h"

#include <QTest>

#include <windows.h>

class tst_session_end : public QObject {
    Q_OBJECT

private slots:
    void session_end_stops_the_motor_data();
    void session_end_stops_the_motor();
};

void tst_session_end::session_end_stops_the_motor_data()
{
    QTest::addColumn<unsigned>("message");
    QTest::newRow("WM_QUERYENDSESSION") << unsigned(WM_QUERYENDSESSION);
    QTest::newRow("WM_ENDSESSION") << unsigned(WM_ENDSESSION);
}

void tst_session_end::session_end_stops_the_motor()
{
    QFETCH(unsigned, message);
    window_fixture fixture;
    const program_end_scope ending;
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("0")}));
    QVERIFY(press_until_driving(fixture, form.fwd, false, 20000));
    QCOMPARE(fixture.brick().motor_power(0), 70);
    // The held button stays held: only the session's end stops the motor.
    QVERIFY(PostThreadMessageW(GetCurrentThreadId(), message, TRUE, ENDSESSION_LOGOFF));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.brick().motor_power(0), 0, 5000);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
}

QTEST_MAIN(tst_session_end)
#include "tst_session_end.moc"
