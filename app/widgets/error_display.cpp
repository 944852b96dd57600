// SPDX-License-Identifier: GPL-3.0-or-later
// The application's standard display for an error that reaches it.
#include "error_display.h"

#include <QMessageBox>

void show_application_error(const QString& message)
{
    QString text = message;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    QMessageBox box(QMessageBox::Critical, application_title, text, QMessageBox::Ok);
    box.exec();
}
