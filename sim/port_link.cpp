// SPDX-License-Identifier: GPL-3.0-or-later
// The ports directory holds one link per COM name; a link is only replaced
// when what it points at is gone, so a second simulator cannot steal a
// port that another one (or a real device) is serving.
#include "port_link.h"

#include "com_names.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace port_link {

std::string link_name(const std::string& com_name)
{
    // The window names its ports "\\.\COMn"; the same rule must find the same link.
    return com_link_name(com_number("\\\\.\\" + com_name));
}

namespace {

// Replaces a dangling link in one step, so a client never finds no link at all.
bool replace_link(const fs::path& link, const std::string& device, std::error_code& ec)
{
    const fs::path temporary = link.string() + ".new-" + std::to_string(::getpid());
    fs::remove(temporary, ec);
    fs::create_symlink(device, temporary, ec);
    if (ec)
        return false;
    fs::rename(temporary, link, ec);
    if (ec)
        fs::remove(temporary);
    return !ec;
}

// True when link is a link that points at target.
bool points_at(const std::string& link, const std::string& target)
{
    std::error_code ec;
    return fs::read_symlink(link, ec) == fs::path(target) && !ec;
}

} // namespace

result publish(const std::string& directory, const std::string& link_name, const std::string& device)
{
    result r;
    const fs::path link = fs::path(directory) / link_name;
    r.link_path = link.string();
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        r.message = "cannot create " + directory + ": " + ec.message();
        return r;
    }
    const fs::file_status st = fs::symlink_status(link, ec);
    if (fs::exists(st)) {
        if (!fs::is_symlink(st)) {
            r.message = r.link_path + " exists and is not a link; not replacing it";
            return r;
        }
        if (fs::exists(link, ec)) {
            r.message = r.link_path + " already points at " + fs::read_symlink(link, ec).string()
                + ", which exists; not replacing a link this program did not make"
                  " (remove it if it is stale)";
            return r;
        }
        r.published = replace_link(link, device, ec);
    } else {
        fs::create_symlink(device, link, ec);
        r.published = !ec;
    }
    if (!r.published)
        r.message = "cannot make the link " + r.link_path + ": " + ec.message();
    return r;
}

void withdraw(const std::string& link_path, const std::string& device)
{
    std::error_code ec;
    if (points_at(link_path, device))
        fs::remove(link_path, ec);
}

bool repoint(const std::string& link_path, const std::string& from, const std::string& to)
{
    std::error_code ec;
    return points_at(link_path, from) && replace_link(link_path, to, ec);
}

std::string away_target(const std::string& link_path)
{
    return link_path + ".hung-up";
}

} // namespace port_link
