// SPDX-License-Identifier: GPL-3.0-or-later
// The options of the verimo-sim program: what the user types, turned into
// sim_options, with a clear message for anything it cannot take.
#pragma once

#include "sim_options.h"

#include <optional>
#include <string>

struct sim_command_line {
    sim_options options;
    std::string port_name;       // "COM7"; empty: the pty is not published
    std::string transcript_path; // every telegram received, in hex with a time stamp
    bool view = false;           // open the window that shows the world
    std::string view_geometry;   // where the window goes, "WxH+X+Y"; empty: where it likes
    std::string view_below;      // "WxH+X+Y" of a window to stand below, filling the rest of the screen
    bool help = false;
    bool version = false;
    std::string error;           // set when an option or its value is bad
};

sim_command_line parse_command_line(int argc, const char* const* argv);
// The --help text of the program named (verimo-sim or verimo-sim-view).
std::string usage_text(const std::string& program);
// For the programs: prints the error with the usage line (to stderr, exit 2),
// or the help text or version (to stdout, exit 0), each under the program's
// own name, when the command line asks for no serving; else nothing.
std::optional<int> answer_without_serving(const sim_command_line& c, const std::string& program);
