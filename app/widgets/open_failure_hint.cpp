// SPDX-License-Identifier: GPL-3.0-or-later
// The reason a port did not open, as the status memo's hint and on stderr.
#include "open_failure_hint.h"

#include "open_failure_text.h"
#include "port_survey_text.h"

#include "status_hint.h"

#include <cstdio>

void show_open_failure(status_hint& status, const serial_port::open_failure& failure, const std::string& device_dir)
{
    std::string reason = serial_port::describe(failure);
    if (failure.why == serial_port::open_failure::reason::no_such_device)
        reason += ". " + serial_port::devices_present(serial_port::survey_ports(device_dir));
    status.set(status_hint::part::open_failure, QString::fromStdString(reason));
    if (!reason.empty()) {
        std::fprintf(stderr, "verimo: %s\n", reason.c_str());
        std::fflush(stderr);
    }
}
