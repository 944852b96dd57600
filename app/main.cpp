// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the program: the application, the main window and its message loop.
// An error that escapes to the top is shown in the application's error display.
#include "drive_threads.h"
#include "error_display.h"
#include "mainform.h"
#include "remote_state.h"
#include "command_line.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

// A run still working after the grace would meet objects torn down by a normal
// exit, so the process ends at once instead.
void end_after_drive_runs(int status)
{
    if (drive_thread::wait_for_all(drive_thread::stop_grace))
        return;
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace

int main(int argc, char* argv[])
{
    // The process-wide state and the devices, before the window, for the whole program.
    remote_state_scope process_state;
    window_options options;
    if (const std::optional<int> status = answer_command_line(argc, argv, options))
        return *status;
    QApplication application(argc, argv);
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
        end_after_drive_runs(status);
        return status;
    } catch (const std::exception& error) {
        show_application_error(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        show_application_error(QString());
    }
    return 1;
}
