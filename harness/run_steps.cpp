// SPDX-License-Identifier: GPL-3.0-or-later
// The steps that open a drive run through the window's real widgets.
#include "run_steps.h"

#include "bitmap_button.h"
#include "memo.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <utility>

// Sets the window up through real clicks and then starts a drive, judging each step by what the
// window or the brick shows. Connecting comes first, and press_until_driving relies on it.
bool connect_for_a_run(window_fixture& fixture, const run_setup& setup)
{
    TForm1& form = fixture.form();
    fixture.click_connect();
    if (form.output->text() != QStringLiteral("Connection OK!"))
        return false;
    form.sonar_limit->setText(setup.limit);
    for (auto [box, wanted] : {std::pair{form.update_sonar, setup.update_sonar},
                               std::pair{form.update_length, setup.update_length}}) {
        // A click toggles the box, so one already in the wanted state is left alone.
        if (box->isChecked() != wanted)
            window_fixture::click(box);
        if (box->isChecked() != wanted)
            return false;
    }
    // Comes last, so the log starts without the telegrams of connecting.
    fixture.clear_telegrams();
    return true;
}

bool press_until_driving(window_fixture& fixture, bitmap_button* button, bool release, int timeout_ms)
{
    QTest::mousePress(button, Qt::LeftButton);
    if (release)
        QTest::mouseRelease(button, Qt::LeftButton);
    // Waiting keeps the event loop running, which the window needs to react to the press.
    return QTest::qWaitFor([&fixture] { return fixture.brick().motor_power(0) != 0; }, timeout_ms);
}
