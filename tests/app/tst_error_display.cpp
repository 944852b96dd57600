// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the application's error display: icon, caption, and the message
// with its closing full stop.
#include "error_display.h"
#include "window_fixture.h"

#include <QTest>

// Runs one check over three message rows, so a change to how messages are finished shows up as a
// named row. Each row pairs a message with the text the box must show, and an empty message stays
// empty.
class tst_error_display : public QObject {
    Q_OBJECT

private slots:
    void shows_the_message_data();
    void shows_the_message();
};

void tst_error_display::shows_the_message_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("full stop added") << "'' is not a valid integer value" << "'' is not a valid integer value.";
    QTest::newRow("full stop kept") << "Out of range." << "Out of range.";
    QTest::newRow("no message") << "" << "";
}

void tst_error_display::shows_the_message()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);

    // Set up before the error is shown, because the checks below read what it recorded.
    const auto seen = answer_message_box();
    show_application_error(message);
    // Checked first, so a box that never came fails here.
    QVERIFY(seen->answered);
    QCOMPARE(seen->text, shown);
    QCOMPARE(seen->caption, QStringLiteral("Verimo"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
}

QTEST_MAIN(tst_error_display)
#include "tst_error_display.moc"
