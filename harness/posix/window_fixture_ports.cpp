// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window fixture makes a COM name lead on Linux: a link in the
// fixture's own ports directory.
#include "window_fixture.h"

#include <QFile>

void window_fixture::publish_port(int com_number, const std::string& device)
{
    const QString link = config_.filePath(QStringLiteral("verimo/ports/com%1").arg(com_number));
    QFile::remove(link);
    QFile::link(QString::fromStdString(device), link);
}
