// The window program reads no options; --version and --help only answer and end.
#pragma once

#include <optional>

// The exit status when an argument asked for the version or the usage, which
// is then printed on stdout; nothing otherwise.
std::optional<int> answer_version_or_help(int argc, char* argv[]);
