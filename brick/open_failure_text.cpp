// SPDX-License-Identifier: GPL-3.0-or-later
// The lines that tell why a port did not open. Portable: the facts come from
// the platform file, which filled the failure record.
#include "open_failure_text.h"

#include <filesystem>
#include <system_error>

namespace serial_port {

namespace {

// A COM link in the ports directory names the device it leads to.
std::string path_and_target(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error)
        return path;
    return path + " (a link to " + target.string() + ")";
}

std::string permission_text(const open_failure& failure)
{
    const std::string text = "Permission denied: " + path_and_target(failure.path);
    if (failure.group.empty())
        return text + "; ask for read and write access to the device";
    return text + "; the device belongs to group " + failure.group + ": add yourself with `sudo usermod -aG "
        + failure.group + " $USER`, then log in again";
}

} // namespace

std::string describe(const open_failure& failure)
{
    using reason = open_failure::reason;
    switch (failure.why) {
    case reason::none:
        return "";
    case reason::no_such_device:
        return "No such COM link or device: " + path_and_target(failure.path);
    case reason::permission_denied:
        return permission_text(failure);
    case reason::in_use:
        return "In use by another program: " + path_and_target(failure.path);
    case reason::not_a_serial_device:
        return "Not a serial device: " + path_and_target(failure.path);
    case reason::other:
        break;
    }
    return "Cannot open " + path_and_target(failure.path) + (failure.detail.empty() ? "" : ": " + failure.detail);
}

} // namespace serial_port
