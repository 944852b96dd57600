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
