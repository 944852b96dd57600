// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing the simulated brick's pseudo-terminal under a COM name: a
// symbolic link "comn" in the ports directory, where the client looks.
#pragma once

#include <string>

namespace port_link {

// "COM7" (any case; 1 ... 255, no leading zero) gives "com7"; any other text gives "".
std::string link_name(const std::string& com_name);

struct result {
    bool published = false;
    std::string link_path;
    std::string message; // why not, when not
};

// Makes directory/link_name point at device, creating the directory if
// missing. A dangling link is replaced; a link to a device that still
// exists, or anything that is not a link, is left alone and refused.
result publish(const std::string& directory, const std::string& link_name, const std::string& device);
// Removes the link if it still points at device (a newer one is left alone).
void withdraw(const std::string& link_path, const std::string& device);
// Points a link this program made at to instead, in one step, if it still
// points at from; false when it does not (someone else's now) or cannot.
bool repoint(const std::string& link_path, const std::string& from, const std::string& to);
// Where the link of a hung-up line points: a path beside it that never
// exists, so opening the COM name fails as it does for an unplugged device
// (and never reaches a pseudo-terminal someone else got meanwhile).
std::string away_target(const std::string& link_path);

} // namespace port_link
