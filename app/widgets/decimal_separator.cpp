// SPDX-License-Identifier: GPL-3.0-or-later
// The user's regional decimal separator, for texts written with general_number_text.
#include "decimal_separator.h"

#include <QLocale>
#include <QString>

// The texts are written in single bytes; a separator outside ASCII gives way to the point.
char user_decimal_separator()
{
    const QString separator = QLocale::system().decimalPoint();
    if (separator.size() == 1 && separator.at(0).unicode() < 0x80)
        return static_cast<char>(separator.at(0).unicode());
    return '.';
}
