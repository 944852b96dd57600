// SPDX-License-Identifier: GPL-3.0-or-later
// COM names: parsed strictly, so "COM07" or "COM1 " never reach a port by accident.
#include "com_names.h"

#include <cctype>

namespace {

constexpr int highest_com = 255;

} // namespace

int com_number(const std::string& port_name)
{
    static const std::string prefix = "\\\\.\\COM";
    // One to three characters may follow the prefix, which also keeps n at 999 or less, far from
    // overflow.
    if (port_name.size() <= prefix.size() || port_name.size() > prefix.size() + 3)
        return 0;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(port_name[i])) != prefix[i])
            return 0;
    // Turns down a plain 0 as well, so a returned 0 can only mean no valid name.
    if (port_name[prefix.size()] == '0')
        return 0;
    int n = 0;
    for (std::size_t i = prefix.size(); i < port_name.size(); ++i) {
        const char c = port_name[i];
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    // Three digits can still give 256 to 999, which are turned down here.
    return n <= highest_com ? n : 0;
}

std::string com_link_name(int n)
{
    return n >= 1 && n <= highest_com ? "com" + std::to_string(n) : "";
}
