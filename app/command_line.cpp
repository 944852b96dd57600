// SPDX-License-Identifier: GPL-3.0-or-later
// verimo --help, --version and --ports, the window's --defaults, --chart and
// --record FILE, and the refusal of anything else, answered before any window
// or display is needed.
#include "command_line.h"

#include "connection_memory.h"
#include "desktop_platform.h"
#include "port_survey_text.h"
#include "reading_recorder.h"
#include "serial_port.h"
#include "verimo_version.h"

#include <QDir>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage_line
    = "Usage: verimo [-h | --help | --version | --ports] [--defaults] [--chart] [--record FILE]\n";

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
    "  --chart      open the chart of the readings beside the window\n"
    "  --record FILE\n"
    "               write every reading to FILE as CSV (created or emptied)\n"
    "\n";

// window: the window opens, also after options of the window's own.
enum class request { window, help, version, ports, record };

struct option_row {
    std::string_view name;
    std::string_view also;
    request asks;
    bool window_options::*sets = nullptr; // a window option: the flag it turns on
};

// One row an option; --record takes the next argument (or --record=FILE).
constexpr option_row option_table[] = {
    {"--help", "-h", request::help},
    {"--version", "", request::version},
    {"--ports", "", request::ports},
    {"--defaults", "", request::window, &window_options::defaults},
    {"--chart", "", request::window, &window_options::chart},
    {"--record", "", request::record},
};

// The row of an argument, or none when it is not understood.
const option_row* row_of(std::string_view argument)
{
    for (const option_row& row : option_table)
        if (argument == row.name || (!row.also.empty() && argument == row.also))
            return &row;
    return nullptr;
}

int refuse(std::string_view argument, const char* why = nullptr)
{
    attach_starting_console();
    const bool option = !argument.empty() && argument.front() == '-';
    if (!why)
        why = option ? "unknown option" : "unexpected argument";
    std::fprintf(stderr, "verimo: %s %.*s\n%s", why, static_cast<int>(argument.size()), argument.data(), usage_line);
    return 2;
}

// The file is opened now, so one that cannot be written ends the program before any window.
std::optional<int> open_recording(const std::string& path, window_options& options)
{
    reading_recorder::opened file = reading_recorder::open(path);
    if (!file.recorder) {
        attach_starting_console();
        std::fprintf(stderr, "verimo: %s\n", file.error.c_str());
        return 2;
    }
    options.recording = std::move(file.recorder);
    return std::nullopt;
}

} // namespace

std::optional<int> answer_command_line(int argc, char* argv[], window_options& options)
{
    // Every argument is checked before any is answered, so a typo never passes unseen.
    request asked = request::window;
    std::optional<std::string> record_file;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const option_row* row = row_of(argument);
        if (!row && argument.starts_with("--record=")) {
            record_file = std::string(argument.substr(9));
            continue;
        }
        if (!row)
            return refuse(argument);
        if (row->asks == request::record) {
            if (i + 1 >= argc)
                return refuse(argument, "a file name must follow");
            record_file = argv[++i];
            continue;
        }
        if (row->sets)
            options.*row->sets = true;
        if (asked == request::window)
            asked = row->asks;
    }
    if (asked == request::window)
        return record_file ? open_recording(*record_file, options) : std::nullopt;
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
    default:
        break;
    }
    std::fflush(stdout);
    return 0;
}
