// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: --help, --version and --ports answer and
// end; anything else is refused. All of it before any window or display.
#pragma once

#include <optional>

// The exit status when the command line asked for an answer (printed on
// stdout, 0) or was wrong (what is wrong and the usage on stderr, 2); nothing
// when the window should open.
std::optional<int> answer_command_line(int argc, char* argv[]);
