// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up benchmark child: the program's own start (application, main window,
// message loop, as main does it), ending once the window has shown its first frame.
#include "first_frame.h"

#include "error_display.h"
#include "mainform.h"
#include "remote_state.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    remote_state_scope process_state;
    QApplication application(argc, argv);
    QApplication::setApplicationName(application_title);
    Form1 = new TForm1;
    report_first_frame(*Form1);
    Form1->show();
    const int status = QApplication::exec();
    delete Form1;
    Form1 = nullptr;
    return status;
}
