// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program: the application, the main window and its message loop.
// An error that escapes to the top is shown in the application's error display.
#include "error_display.h"
#include "mainform.h"
#include "program_end.h"
#include "remote_state.h"
#include "command_line.h"

#include <QApplication>

#include <exception>
#include <optional>

int main(int argc, char* argv[])
{
    // The process-wide state and the devices, before the window, for the whole program.
    remote_state_scope process_state;
    window_options options;
    if (const std::optional<int> status = answer_command_line(argc, argv, options))
        return *status;
    QApplication application(argc, argv);
    // A signal, Ctrl+Z, the display lost or a crash still stops the motor.
    program_end_scope ending;
    try {
        QApplication::setApplicationName(application_title);
        // Lets the desktop match the window to its menu entry and icon.
        QApplication::setDesktopFileName(QStringLiteral("org.verimo.verimo"));
        Form1 = new TForm1(nullptr, options.defaults ? connection_memory::none() : connection_memory());
        Form1->show();
        Form1->start_as_asked(options.chart, std::move(options.recording));
        const int status = QApplication::exec();
        delete Form1;
        Form1 = nullptr;
        return ending.finish(status);
    } catch (const std::exception& error) {
        show_application_error(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        show_application_error(QString());
    }
    return 1;
}
