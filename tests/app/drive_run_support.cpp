// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests of drive runs: scripted readings, drive telegrams as named
// steps, the limit and unit, and the window's runs and run controls.
#include "drive_run_support.h"

#include "bitmap_button.h"
#include "memo.h"
#include "remote_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <thread>

// Scripts what the simulated brick's sensors give, drives the window's form and turns the
// telegrams the brick received into short step names that a test can compare. The option builders
// feed into one another: scripted readings are padded for connecting, and the result can be paced.
// The waiting helpers poll one shared test of whether a run still works, and run the event loop
// meanwhile so that the window can finish its work.
const QString stop_telegram = QStringLiteral("0D 00 80 04 00 00 07 01 64 20 00 00 00 00 00");

std::vector<int> after_initialise(std::vector<int> readings)
{
    // {60} becomes {1, 1, 1, 60}: connecting uses up the three 1s, and the run's first reading is
    // 60.
    readings.insert(readings.begin(), {1, 1, 1});
    return readings;
}

sim_options scripted(std::vector<int> front, std::vector<int> back)
{
    sim_options options;
    options.front_readings = after_initialise(std::move(front));
    options.back_readings = after_initialise(std::move(back));
    return options;
}

sim_options paced(sim_options options)
{
    options.reply_delay_ms = 20;
    return options;
}

QStringList drive_story(const QStringList& telegrams)
{
    // Bytes are compared as hex text: in "0D 00 80 04 00 46 ..." b[4] is the port and b[5] the
    // power, giving "run 46". Telegrams of other kinds are left out, so a story doesn't prove that
    // nothing else was sent.
    QStringList story;
    for (const QString& telegram : telegrams) {
        const QStringList b = telegram.split(QLatin1Char(' '));
        if (telegram.startsWith(QLatin1String("0D 00 80 04")))
            story << (b[5] == QLatin1String("00") ? QStringLiteral("stop") : QStringLiteral("run ") + b[5]);
        else if (telegram.startsWith(QLatin1String("08 00 80 0F")) && telegram.endsWith(QLatin1String("41 01")))
            story << QStringLiteral("measure ") + b[4];
        else if (telegram.startsWith(QLatin1String("03 00 00 06")))
            story << QStringLiteral("length");
    }
    return story;
}

QStringList motor_story(const QStringList& telegrams)
{
    QStringList motor = drive_story(telegrams);
    motor.removeIf([](const QString& step) { return !step.startsWith(QLatin1String("run")) && step != QLatin1String("stop"); });
    return motor;
}

void set_limit(TForm1& form, const QString& text)
{
    form.sonar_limit->setText(text);
}

void set_inch_mode(TForm1& form)
{
    form.set_inch->setChecked(true);
    // setChecked() doesn't emit clicked(), so the handler is called by hand.
    form.set_inchClick();
}

const QStringList* record_texts(memo* display)
{
    // Freed by the memo's destroyed signal; callers must neither delete the list nor read it after
    // the window is gone. Each entry is the whole text after a change, not the part added.
    auto* texts = new QStringList;
    QObject::connect(display, &QObject::destroyed, [texts] { delete texts; });
    QObject::connect(display, &QPlainTextEdit::textChanged, display,
                     [display, texts] { *texts << display->text(); });
    return texts;
}

bool runs_ended(TForm1& form)
{
    // Also true when no run has started.
    return form.running_free_run_thread.expired() && form.running_sonar_thread.expired();
}

bool runs_end(TForm1& form, int timeout_ms)
{
    return QTest::qWaitFor([&form] { return runs_ended(form); }, timeout_ms);
}

bool sonar_run_over(TForm1& form, int timeout_ms)
{
    // Holds before a run begins too, so start the run first.
    return QTest::qWaitFor([&form] { return runs_ended(form) && form.fwd->isEnabled(); }, timeout_ms);
}

void check_sonar_run_lock(TForm1& form, bool locked)
{
    // A failed QVERIFY2 returns from this helper only; the calling test goes on.
    for (QWidget* control : sonar_run_controls(form))
        QVERIFY2(control->isEnabled() == !locked, qPrintable(control->objectName()));
    for (QWidget* control : QList<QWidget*>{form.stop, form.update_sonar, form.update_length,
                                            form.set_inch, form.button_con, form.Button1})
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
}

bool focus_on(TForm1& form, QWidget* widget)
{
    // A widget has the keyboard focus only in the active window, so activation comes first.
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return false;
    widget->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([widget] { return widget->hasFocus(); }, 5000);
}

bool connect_for_keys(window_fixture& fixture, QWidget* focus)
{
    return connect_for_a_run(fixture, {.update_sonar = false, .update_length = false})
        && focus_on(fixture.form(), focus);
}

void occupy_the_link_worker(std::chrono::milliseconds busy)
{
    link_worker::policy asked;
    asked.asked_by = "test";
    // The sleep is on the worker's thread and leaves the link unused, so the brick receives no
    // telegram from it.
    state().the_worker.post(asked, [busy](serial_link&) { std::this_thread::sleep_for(busy); });
}
