// SPDX-License-Identifier: GPL-3.0-or-later
// The owed stops' files: a line per port owed, "A", "B" or "C".
#include "owed_stops_file.h"

#include "telegram_codes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Longer names are cut: a COM name is a few characters.
constexpr std::size_t longest_name = 80;

// An unset variable and an empty one count the same, so an empty value can't turn into a path
// relative to the working directory. The empty path returned at the end tells path_for that there
// is nowhere to keep a file.
std::filesystem::path state_folder()
{
#ifdef _WIN32
    if (const char* local = std::getenv("LOCALAPPDATA"); local && *local)
        return std::filesystem::path(local) / "verimo";
#else
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::filesystem::path(state) / "verimo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "verimo";
#endif
    return {};
}

// The percent sign is itself escaped, so an encoded byte can't be mistaken for literal text: "a/b"
// gives "a%2Fb", while "a%2Fb" gives "a%252Fb".
std::string safe_name(const std::string& com_name)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : com_name.substr(0, longest_name)) {
        // Plain char may be signed; without the cast a byte from 0x80 up could shift to a negative
        // index into hex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-'
            || c == '_') {
            name += c;
        } else {
            name += '%';
            name += hex[byte >> 4];
            name += hex[byte & 15];
        }
    }
    return name;
}

} // namespace

namespace owed_stops_file {

std::string path_for(const std::string& com_name)
{
    const std::filesystem::path folder = state_folder();
    if (folder.empty())
        return {};
    return (folder / ("owed-stops-" + safe_name(com_name))).string();
}

unsigned read(const std::string& path)
{
    if (path.empty())
        return 0;
    std::ifstream in(path);
    unsigned ports = 0;
    std::string line;
    // A file that can't be opened fails the first getline and leaves 0. A repeated letter sets the
    // same bit again; lines "A" and "C" give 1 | 4 = 5.
    while (std::getline(in, line))
        if (line.size() == 1 && line[0] >= 'A' && line[0] < 'A' + output_port_count)
            ports |= 1u << (line[0] - 'A');
    return ports;
}

bool write(const std::string& path, unsigned ports)
{
    if (path.empty())
        return false;
    std::error_code error;
    // Removing a file that isn't there sets no error, so having nothing to forget counts as
    // success.
    if (ports == 0) {
        std::filesystem::remove(path, error);
        return !error;
    }
    // The error is not looked at here: without the folder the temporary file can't open, and the
    // stream check below returns false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (int port = 0; port < output_port_count; ++port)
            if (ports & (1u << port))
                out << static_cast<char>('A' + port) << '\n';
        // Closing flushes the buffered letters, so a full disk may show only now; the check has to
        // come after it and before the rename replaces the old file.
        out.close();
        if (!out)
            return false;
    }
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace owed_stops_file
