// The window on Windows: the system's default beep, the Fusion style the
// window has on Linux (not the native one), the system's sans serif fonts
// where "MS Sans Serif" is missing, and COM names as the system's own.
#include "desktop_platform.h"

#include <windows.h>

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
