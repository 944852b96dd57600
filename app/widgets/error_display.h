// SPDX-License-Identifier: GPL-3.0-or-later
// The application's standard display for an error that reaches it.
#pragma once

#include <QString>

// The title the error display carries as its caption.
inline const QString application_title = QStringLiteral("Verimo");

// A modal box with the error icon, the application's title as caption, the
// message ending in a full stop (one is added unless the message is empty or
// already ends in one) and an OK button.
void show_application_error(const QString& message);
