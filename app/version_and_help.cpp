// verimo --version and verimo --help, answered before any window or display is needed.
#include "version_and_help.h"

#include "desktop_platform.h"
#include "verimo_version.h"

#include <cstdio>
#include <string_view>

namespace {

// Goes through the arguments in order and lets the first --version or --help decide: its answer is
// printed and 0 returned, with later arguments left unread. Other arguments are passed over
// silently.
constexpr const char* usage =
    "Usage: verimo [--help | --version]\n"
    "Opens the Verimo window, a remote control for a motorised model on a\n"
    "programmable brick reached over a serial port. Everything is chosen in the\n"
    "window: the program takes no other options and keeps no settings.\n"
    "\n";

} // namespace

std::optional<int> answer_version_or_help(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            std::printf("verimo %s\n", verimo_version);
            return 0;
        }
        if (argument == "--help") {
            std::fputs(usage, stdout);
            // fputs adds no newline; the blank line ending usage sets this text apart.
            std::fputs(com_names_help(), stdout);
            return 0;
        }
    }
    // Empty also when there are no arguments, unlike the status 0 of an answered request.
    return std::nullopt;
}
