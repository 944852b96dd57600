// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up benchmark child: the least a Qt Widgets program shows (a window
// with one label), ending once it has shown its first frame. The yardstick
// for the program's own start.
#include "first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    QLabel label(QStringLiteral("Hello"), &window);
    report_first_frame(window);
    window.show();
    return QApplication::exec();
}
