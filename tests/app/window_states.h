// SPDX-License-Identifier: GPL-3.0-or-later
// The window's two connection states as the operator sees them: what the
// status memo says, the Connect button, the COM list, the remote controls,
// the battery bar, and whether the link is open.
#pragma once

#include "mainform.h"

#include <QString>

void check_connected(TForm1& form);
// status: what the status memo holds after the last connect or disconnect.
void check_disconnected(TForm1& form, const QString& status);
