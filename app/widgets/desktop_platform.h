// SPDX-License-Identifier: GPL-3.0-or-later
// What the window takes from the desktop it runs on: the alert sound, the
// style its own style is based on, the fonts that stand in for its own, and
// what COM names lead to. One
// file per platform implements it (desktop_platform_posix.cpp,
// desktop_platform_win32.cpp).
#pragma once

#include <QString>
#include <QStringList>

// Sounds the desktop's alert, as for a warning.
void system_beep();
// The style the window's style is based on.
QString base_style_name();
// Fonts of close metrics that stand in for "MS Sans Serif" where it is
// missing, best first, so every caption fits its control.
QStringList window_font_stand_ins();
// The end of verimo --help: what a COM name opens here.
const char* com_names_help();
// Sends standard output and error to the console the program was started
// from, where a window program has none of its own (Windows); else nothing.
void attach_starting_console();
