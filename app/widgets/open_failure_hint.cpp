// The reason a port did not open, as the status memo's hint and on stderr.
#include "open_failure_hint.h"

#include "open_failure_text.h"

#include <QWidget>

#include <cstdio>

void show_open_failure(QWidget* status, const serial_port::open_failure& failure)
{
    const std::string reason = serial_port::describe(failure);
    status->setToolTip(QString::fromStdString(reason));
    if (!reason.empty()) {
        std::fprintf(stderr, "verimo: %s\n", reason.c_str());
        std::fflush(stderr);
    }
}
