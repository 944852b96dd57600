// SPDX-License-Identifier: GPL-3.0-or-later
// The requests to end that Windows makes: a console's Ctrl+C, Ctrl+Break or
// close (on a thread of the system's, which ends the process once the
// handler returns), and logging off or shutting down (WM_QUERYENDSESSION,
// then WM_ENDSESSION, after which the process may end at any moment).
#include "end_paths.h"

#include "drive_thread.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

#include <chrono>
#include <thread>
#include <utility>

namespace {

// The console's request ends the program as Exit does, on the UI thread; the
// handler waits while that goes on, since returning lets the system end the process.
BOOL WINAPI on_console_request(DWORD request)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return FALSE;
    QMetaObject::invokeMethod(
        application, [request] { end_paths::end_as_exit_does(static_cast<int>(request) + 1); },
        Qt::QueuedConnection);
    std::this_thread::sleep_for(drive_thread::stop_grace + std::chrono::milliseconds(500));
    return TRUE;
}

// Windows ends the session: every motor stops while the answer is given,
// before the system may end the process.
class session_end_filter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) override
    {
        if (event_type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        const bool session_ends =
            msg->message == WM_QUERYENDSESSION || (msg->message == WM_ENDSESSION && msg->wParam);
        if (session_ends && !std::exchange(stopped_, true))
            end_paths::stop_every_motor();
        return false;
    }

private:
    bool stopped_ = false;
};

session_end_filter* session_filter = nullptr;

} // namespace

namespace end_paths {

void install_end_requests()
{
    SetConsoleCtrlHandler(on_console_request, TRUE);
    session_filter = new session_end_filter;
    QCoreApplication::instance()->installNativeEventFilter(session_filter);
}

void uninstall_end_requests()
{
    SetConsoleCtrlHandler(on_console_request, FALSE);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(session_filter);
    delete session_filter;
    session_filter = nullptr;
}

} // namespace end_paths
