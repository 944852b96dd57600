// SPDX-License-Identifier: GPL-3.0-or-later
// verimo-sim-view: serves the simulated brick as verimo-sim does, with a
// window that shows its world. verimo-sim --view becomes this program.
#include "ending_signals.h"
#include "sim_command_line.h"
#include "sim_service.h"
#include "sim_view.h"
#include "window_place.h"

#include <QApplication>
#include <QTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const sim_command_line c = parse_command_line(argc, argv);
    if (const auto code = answer_without_serving(c, "verimo-sim-view"))
        return *code;
    // Before any thread starts, the toolkit's included, so none of them takes the signals.
    const int ending_fd = ending_signals::watch();
    if (ending_fd < 0) {
        std::fprintf(stderr, "verimo-sim-view: cannot watch for signals: %s\n", std::strerror(errno));
        return 1;
    }
    QApplication app(argc, argv);
    sim_service service(c);
    if (!service.error().empty()) {
        std::fprintf(stderr, "verimo-sim-view: %s\n", service.error().c_str());
        return 1;
    }
    service.print_banner();

    sim_view view(service.server());
    if (!c.port_name.empty())
        view.setWindowTitle(QString("verimo-sim: the simulated brick on %1").arg(QString::fromStdString(c.port_name)));
    if (!c.view_geometry.empty())
        view.setGeometry(window_place::parse(c.view_geometry));
    const QRect remote = window_place::parse(c.view_below);
    if (!c.view_below.empty())
        window_place::below(view, remote);
    view.show();
    // The window manager frames the window a moment after it shows.
    if (!c.view_below.empty())
        QTimer::singleShot(500, &view, [&view, remote] { window_place::below(view, remote); });

    QSocketNotifier ending(ending_fd, QSocketNotifier::Read);
    QObject::connect(&ending, &QSocketNotifier::activated, &app, [&] {
        ending_signals::take(ending_fd);
        app.quit();
    });
    return app.exec();
}
