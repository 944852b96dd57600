// SPDX-License-Identifier: GPL-3.0-or-later
// verimo --help, --version and --ports, and the refusal of anything else,
// answered before any window or display is needed.
#include "command_line.h"

#include "desktop_platform.h"
#include "port_survey_text.h"
#include "serial_port.h"
#include "verimo_version.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Each argument is sorted into a request, the first one recognised is kept, and a single
// unrecognised one ends the whole call with a refusal. The usage line heads the help text on
// stdout but follows the complaint on stderr.
constexpr const char* usage_line = "Usage: verimo [-h | --help | --version | --ports]\n";

constexpr const char* about =
    "Opens the Verimo window, a remote control for a motorised model on a\n"
    "programmable brick reached over a serial port. Everything is chosen in the\n"
    "window: the program keeps no settings.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "  --ports      list where the COM names lead and the serial devices present\n"
    "               without one, with the command that maps each\n"
    "\n";

// The value window has two uses: no answer asked for yet, and an argument that was not recognised.
enum class request { window, help, version, ports };

request request_of(std::string_view argument)
{
    if (argument == "-h" || argument == "--help")
        return request::help;
    if (argument == "--version")
        return request::version;
    if (argument == "--ports")
        return request::ports;
    return request::window;
}

int refuse(std::string_view argument)
{
    // The emptiness test comes first because front() on an empty view is undefined; an empty
    // argument is therefore reported as unexpected, a lone "-" as an unknown option.
    const bool option = !argument.empty() && argument.front() == '-';
    // A string_view need not end in a null, so the length is passed as the precision, which printf
    // takes as an int.
    std::fprintf(stderr, "verimo: %s %.*s\n%s", option ? "unknown option" : "unexpected argument",
                 static_cast<int>(argument.size()), argument.data(), usage_line);
    return 2;
}

} // namespace

std::optional<int> answer_command_line(int argc, char* argv[])
{
    // Every argument is checked before any is answered, so a typo never passes unseen.
    request asked = request::window;
    for (int i = 1; i < argc; ++i) {
        const request r = request_of(argv[i]);
        if (r == request::window) {
            attach_starting_console();
            return refuse(argv[i]);
        }
        // The first request wins: "--version --help" prints the version, while "--version --foo"
        // prints no version and returns 2.
        if (asked == request::window)
            asked = r;
    }
    // Still window here means there were no arguments, since an unrecognised one has already
    // returned.
    if (asked == request::window)
        return std::nullopt;
    attach_starting_console();
    switch (asked) {
    case request::help:
        std::fputs(usage_line, stdout);
        std::fputs(about, stdout);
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
