// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: --help, --version and --ports answer and
// end; --defaults shapes the window; anything else is refused. All of it
// before any window or display.
#pragma once

#include <optional>

// How the window opens.
struct window_options {
    bool defaults = false; // --defaults: the window's first choices, nothing remembered or saved
};

// The exit status when the command line asked for an answer (printed on
// stdout, 0) or was wrong (what is wrong and the usage on stderr, 2); nothing
// when the window should open, as window tells.
std::optional<int> answer_command_line(int argc, char* argv[], window_options& window);
