// Helpers for tests of drive runs: scripted readings, drive telegrams as named
// steps, and the window's run references.
#include "drive_run_support.h"

const QString stop_telegram = QStringLiteral("0D 00 80 04 00 00 07 01 64 20 00 00 00 00 00");

std::vector<int> after_initialise(std::vector<int> readings)
{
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

bool runs_ended(TForm1& form)
{
    return form.running_free_run_thread.expired() && form.running_sonar_thread.expired();
}
