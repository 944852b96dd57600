// SPDX-License-Identifier: GPL-3.0-or-later
// The window on Windows: the system's default beep, the Fusion style the
// window has on Linux (not the native one), the system's sans serif fonts
// where "MS Sans Serif" is missing, COM names as the system's own, and the
// console the program was started from.
#include "desktop_platform.h"

#include <windows.h>

#include <cstdio>

void system_beep()
{
    // The simple beep, whatever sound scheme is set.
    MessageBeep(0xFFFFFFFF);
}

QString base_style_name()
{
    return QStringLiteral("Fusion");
}

QStringList window_font_stand_ins()
{
    // Liberation Sans, Arial's metric twin, is what Wine offers from a Linux host.
    return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"), QStringLiteral("Arial"),
            QStringLiteral("Liberation Sans")};
}

const char* com_names_help()
{
    return "COMn opens the system's serial port \\\\.\\COMn.\n";
}

void attach_starting_console()
{
    // Output already sent to a pipe or a file (a redirect) stays there.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}
