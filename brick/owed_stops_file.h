// SPDX-License-Identifier: GPL-3.0-or-later
// Where the stops owed on a line are kept between sessions: one small file
// per COM name in $XDG_STATE_HOME/verimo/ (else ~/.local/state/verimo/; on
// Windows %LOCALAPPDATA%\verimo\), naming the output ports owed a stop.
#pragma once

#include <string>

namespace owed_stops_file {

// The file for a COM name. The name becomes a safe file name: letters,
// digits, '-' and '_' stay, every other byte is written %XX, so no name can
// lead out of the folder or onto another name's file. Empty without a home.
std::string path_for(const std::string& com_name);
// The ports kept in the file, one bit per output port; 0 without a file. A
// line that names no port is left out.
unsigned read(const std::string& path);
// Replaces the file with these ports at once (a temporary file renamed over
// it), or removes it when none is owed. False when the folder or file could
// not be written.
bool write(const std::string& path, unsigned ports);

} // namespace owed_stops_file
