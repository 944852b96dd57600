// SPDX-License-Identifier: GPL-3.0-or-later
// The window's two connection states as the operator sees them.
#include "window_states.h"

#include "memo.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

// The two checks mirror each other: an open link goes with usable remote controls and a locked COM
// list, a closed link with the reverse, and the Connect button stays usable in both.
void check_connected(TForm1& form)
{
    QCOMPARE(form.output->text(), QStringLiteral("Connection OK!"));
    QCOMPARE(form.button_con->text(), QStringLiteral("Disconnect"));
    QVERIFY(form.button_con->isEnabled());
    QVERIFY(!form.bt_port->isEnabled());
    // The object name in the message tells which control of the list failed.
    for (QWidget* control : remote_controls(form))
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    for (QWidget* list : {form.motor_port, form.front_port, form.back_port})
        QVERIFY(list->isEnabled());
    QVERIFY(state().the_link.is_open());
}

void check_disconnected(TForm1& form, const QString& status)
{
    QCOMPARE(form.output->text(), status);
    QCOMPARE(form.button_con->text(), QStringLiteral("Connect"));
    QVERIFY(form.button_con->isEnabled());
    QVERIFY(form.bt_port->isEnabled());
    for (QWidget* control : remote_controls(form))
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    // The bar has to be back at 0, so that no level from an earlier connection stays on show.
    QCOMPARE(form.battery_level->value(), 0);
    QVERIFY(!state().the_link.is_open());
}
