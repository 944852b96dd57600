// SPDX-License-Identifier: GPL-3.0-or-later
// The stops the brick has not confirmed, as the window tells of them: while
// one is in doubt the link is not answering, and the operator hears of a motor
// that may still be turning before the window goes.
#include "mainform.h"

#include "drive_runs.h"
#include "memo.h"
#include "status_hint.h"

#include <QMessageBox>

#include <cstdio>

namespace {

// "A", "A and C", "A, B and C".
QString port_names(unsigned ports)
{
    QStringList names;
    for (int port = 0; port < owed_stops::output_ports; ++port)
        if (ports & (1u << port))
            names << QString(QChar('A' + port));
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString doubt_text(unsigned ports, bool connected)
{
    if (!connected)
        return QStringLiteral("The stop of the motor on port %1 has not reached the brick: Connect sends it.")
            .arg(port_names(ports));
    return QStringLiteral("The brick is not answering: the stop of the motor on port %1 is not confirmed. "
                          "It is sent again until the brick answers.")
        .arg(port_names(ports));
}

} // namespace

void TForm1::review_stops()
{
    owed_stops& stops = drive_runs_->stops();
    stops.review();
    const unsigned doubt = stops.in_doubt();
    const QString text = doubt ? doubt_text(doubt, connected()) : QString();
    if (text != status_hint_->text(status_hint::part::stops)) {
        status_hint_->set(status_hint::part::stops, text);
        if (doubt)
            std::fprintf(stderr, "verimo: %s\n", qPrintable(text));
        else
            std::fputs("verimo: the brick confirmed every stop\n", stderr);
        output->setAccessibleDescription(text);
    }
    if (doubt && connected())
        drive_runs_->retry_stops();
}

void TForm1::tell_of_unconfirmed_stops()
{
    drive_runs_->stops().review();
    const unsigned ports = drive_runs_->stops().unconfirmed_at_exit();
    if (!ports)
        return;
    const QString line = QString::fromStdString(drive_runs_->stops().line_name());
    const QString text =
        QStringLiteral("The motor on port %1 may still be turning: the brick never confirmed its stop.\n"
                       "Start Verimo again and Connect to %2: the stop is sent then.")
            .arg(port_names(ports), line.isEmpty() ? QStringLiteral("the brick") : line);
    std::fprintf(stderr, "verimo: %s\n", qPrintable(text));
    // A close asked again while the box is open does not ask again.
    closing_without_asking_ = true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Motor not stopped"), text, QMessageBox::Ok, this);
    box.exec();
}

void TForm1::close_without_asking()
{
    closing_without_asking_ = true;
    close();
}
