// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the COM-name rule. Only "\\.\COMn" (any case, n from 1 to 255
// without a leading zero) is a COM name; it leads to the link "comn" in the
// ports directory, else to /dev/ttyS<n-1>, and nowhere else; every other name
// is taken as the path it is. The simulated brick publishes under the same
// rule, and never outside the ports directory.
#include "com_names.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "port_link.h"
#include "serial_port.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A ports directory of its own, with links for a few COM names.
struct ports_folder {
    fs::path root;
    ports_folder()
    {
        char name[] = "/tmp/verimo-fuzz-ports-XXXXXX";
        root = ::mkdtemp(name);
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        fs::create_directories(root / "verimo/ports");
        for (const char* link : {"com1", "com7", "com200"})
            fs::create_symlink("/dev/null", root / "verimo/ports" / link);
    }
    ~ports_folder() { fs::remove_all(root); }
    bool has(int n) const { return n == 1 || n == 7 || n == 200; }
};

int expected_number(const std::string& name)
{
    const std::string prefix = "\\\\.\\com";
    if (name.size() < prefix.size() + 1 || name.size() > prefix.size() + 3)
        return 0;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(name[i]))) != prefix[i])
            return 0;
    const std::string digits = name.substr(prefix.size());
    if (digits[0] == '0')
        return 0;
    for (char c : digits)
        if (c < '0' || c > '9')
            return 0;
    const int n = std::stoi(digits);
    return n <= 255 ? n : 0;
}

void check_name(const std::string& name, const ports_folder& ports)
{
    const int n = com_number(name);
    FUZZ_CHECK(n == expected_number(name), "'%s' is COM %d", name.c_str(), n);
    const std::string link = com_link_name(n);
    FUZZ_CHECK(link == (n == 0 ? "" : "com" + std::to_string(n)), "COM %d has the link '%s'", n, link.c_str());

    const std::string path = serial_port::resolve_name(name);
    const std::string directory = serial_port::ports_directory();
    FUZZ_CHECK(directory == (ports.root / "verimo/ports").string(), "ports directory %s", directory.c_str());
    if (n == 0)
        FUZZ_CHECK(path == name, "'%s' leads to %s", name.c_str(), path.c_str());
    else if (ports.has(n))
        FUZZ_CHECK(path == directory + "/" + link, "COM %d leads to %s", n, path.c_str());
    else
        FUZZ_CHECK(path == "/dev/ttyS" + std::to_string(n - 1), "COM %d leads to %s", n, path.c_str());

    // The simulated brick's --port COMn: the same rule, a link inside the directory.
    const std::string published = port_link::link_name(name);
    FUZZ_CHECK(published == com_link_name(com_number("\\\\.\\" + name)), "--port '%s' publishes '%s'", name.c_str(),
               published.c_str());
    if (!published.empty()) {
        const fs::path where = fs::path(directory) / published;
        FUZZ_CHECK(where.parent_path() == directory && where.filename() == published, "--port '%s' publishes at %s",
                   name.c_str(), where.c_str());
        const fs::path away = port_link::away_target(where.string());
        FUZZ_CHECK(away.parent_path() == directory, "a hung-up %s points outside the directory", where.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ports_folder ports;
    fuzz_input in(data, size);
    if (in.below(4) == 0) {
        const int n = static_cast<int>(in.u32());
        const std::string link = com_link_name(n);
        FUZZ_CHECK(link == (n >= 1 && n <= 255 ? "com" + std::to_string(n) : ""), "COM %d has the link '%s'", n,
                   link.c_str());
        return 0;
    }
    check_name(in.rest(), ports);
    return 0;
}
