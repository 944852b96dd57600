// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a Linux desktop: the toolkit's beep and style, and fonts
// metric-compatible with those the window was laid out with.
#include "desktop_platform.h"

#include <QApplication>
#include <QStyle>

void system_beep()
{
    QApplication::beep();
}

QString base_style_name()
{
    return QApplication::style()->name();
}

QStringList window_font_stand_ins()
{
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
            QStringLiteral("DejaVu Sans")};
}

const char* com_names_help()
{
    return "COMn opens the link comn in $XDG_CONFIG_HOME/verimo/ports (by default\n"
           "~/.config/verimo/ports), or /dev/ttyS<n-1> where there is no such link.\n"
           "See verimo(1).\n";
}

void attach_starting_console()
{
    // A program started from a terminal writes there already.
}
