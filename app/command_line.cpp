// SPDX-License-Identifier: GPL-3.0-or-later
// verimo --help, --version, --ports and --defaults, and the refusal of
// anything else, answered before any window or display is needed.
#include "command_line.h"

#include "connection_memory.h"
#include "desktop_platform.h"
#include "port_survey_text.h"
#include "serial_port.h"
#include "verimo_version.h"

#include <QDir>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage_line = "Usage: verimo [--defaults] [-h | --help | --version | --ports]\n";

constexpr const char* about =
    "Opens the Verimo window, a remote control for a motorised model on a\n"
    "programmable brick reached over a serial port. The COM port and the three\n"
    "device ports of the last Connect that succeeded, kept in\n"
    "  %s\n"
    "are selected again at start; everything that drives starts as designed.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "  --ports      list where the COM names lead and the serial devices present\n"
    "               without one, with the command that maps each\n"
    "  --defaults   open the window with the designed choices, remembering nothing\n"
    "\n";

// window: the window opens (also after an option of the window's own).
enum class request { window, help, version, ports };

struct option_row {
    std::string_view name;
    request asked;
    bool window_options::*sets = nullptr; // a window option: the flag it turns on
};

constexpr option_row option_table[] = {
    {"-h", request::help},
    {"--help", request::help},
    {"--version", request::version},
    {"--ports", request::ports},
    {"--defaults", request::window, &window_options::defaults},
};

// The row of an argument, or none when it is not understood.
const option_row* row_of(std::string_view argument)
{
    for (const option_row& row : option_table)
        if (row.name == argument)
            return &row;
    return nullptr;
}

int refuse(std::string_view argument)
{
    const bool option = !argument.empty() && argument.front() == '-';
    std::fprintf(stderr, "verimo: %s %.*s\n%s", option ? "unknown option" : "unexpected argument",
                 static_cast<int>(argument.size()), argument.data(), usage_line);
    return 2;
}

} // namespace

std::optional<int> answer_command_line(int argc, char* argv[], window_options& window)
{
    // Every argument is checked before any is answered, so a typo never passes unseen.
    request asked = request::window;
    for (int i = 1; i < argc; ++i) {
        const option_row* row = row_of(argv[i]);
        if (!row) {
            attach_starting_console();
            return refuse(argv[i]);
        }
        if (row->sets)
            window.*row->sets = true;
        if (asked == request::window)
            asked = row->asked;
    }
    if (asked == request::window)
        return std::nullopt;
    attach_starting_console();
    switch (asked) {
    case request::help:
        std::fputs(usage_line, stdout);
        std::printf(about, qPrintable(QDir::toNativeSeparators(connection_memory::user_file())));
        std::fputs(com_names_help(), stdout);
        break;
    case request::version:
        std::printf("verimo %s\n%s", verimo_version, licence_notice);
        break;
    case request::ports:
        std::fputs(serial_port::describe_ports(serial_port::survey_ports()).c_str(), stdout);
        break;
    case request::window:
        break;
    }
    std::fflush(stdout);
    return 0;
}
