// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: --help, --version and --ports answer and
// end; --defaults, --chart and --record FILE tell the window how to open;
// anything else is refused. All of it before any window or display.
#pragma once

#include <memory>
#include <optional>

class reading_recorder;

// How the window opens.
struct window_options {
    bool defaults = false; // --defaults: the window's first choices, nothing remembered or saved
    bool chart = false;
    // A recording already opened, its header written.
    std::shared_ptr<reading_recorder> recording;
};

// The exit status when the command line asked for an answer (printed on
// stdout, 0) or was wrong (what is wrong and the usage on stderr, 2), also
// when the file to record to cannot be written; nothing when the window
// should open, with options filled in.
std::optional<int> answer_command_line(int argc, char* argv[], window_options& options);
