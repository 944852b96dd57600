// SPDX-License-Identifier: GPL-3.0-or-later
// Starting, watching and ending verimo-sim from a Windows program under Wine,
// through serve_sim and files in a control folder on Wine's Z: drive.
#include "sim_on_com5.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using std::chrono::milliseconds;

// Starting and ending the simulator takes a few tens of milliseconds; this
// is for a machine under heavy load.
constexpr milliseconds patience{15000};
// Telegrams reach the transcript a moment after the call that sent them.
constexpr milliseconds transcript_patience{3000};
constexpr milliseconds poll_period{10};

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Wine shows the Linux file system as drive Z:.
std::string windows_path(const std::string& linux_path)
{
    std::string path = "Z:" + linux_path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string quoted(const std::string& argument)
{
    return "\"" + argument + "\"";
}

// A fresh control folder for each simulator this process starts.
std::string new_control_folder(const std::string& scratch)
{
    static std::atomic<int> count{0};
    return scratch + "/sim-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
}

template <typename Condition>
bool wait_for(Condition done, milliseconds limit = patience)
{
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(poll_period);
    }
    return true;
}

// Runs a Linux program; Wine gives no handle to it, so the caller watches files.
bool run_linux_program(std::string command_line)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);
    return true;
}

} // namespace

sim_on_com5::sim_on_com5(const std::vector<std::string>& options)
{
    const std::string sim = environment("VERIMO_SIM");
    const std::string serve = environment("VERIMO_SIM_SERVE");
    const std::string ports = environment("VERIMO_WINE_PORTS");
    const std::string scratch = environment("VERIMO_WINE_SCRATCH");
    if (sim.empty() || serve.empty() || ports.empty() || scratch.empty()) {
        failure_ = "no simulated brick: run these tests through scripts/test --windows";
        return;
    }
    control_unix_ = new_control_folder(scratch);
    control_ = windows_path(control_unix_);
    if (!CreateDirectoryA(control_.c_str(), nullptr)) {
        failure_ = "cannot make " + control_;
        return;
    }

    std::string command = "/bin/sh " + quoted(serve) + " " + quoted(control_unix_) + " " + quoted(ports) + " "
        + quoted(sim) + " --transcript " + quoted(control_unix_ + "/transcript.txt");
    for (const auto& option : options)
        command += " " + quoted(option);
    if (!run_linux_program(command)) {
        failure_ = "cannot start " + serve;
        control_.clear();
        return;
    }

    const bool settled = wait_for([this] {
        return read_control_file("sim.out").find("published as COM5") != std::string::npos
            || control_file_exists("ended");
    });
    if (control_file_exists("ended") || !settled)
        failure_ = "the simulated brick did not come up: " + read_control_file("sim.out");
}

sim_on_com5::~sim_on_com5()
{
    if (control_.empty())
        return;
    std::ofstream(control_ + "\\stop").put('\n');
    wait_for([this] { return control_file_exists("ended"); });
}

std::string sim_on_com5::read_control_file(const char* name) const
{
    std::ifstream in(control_ + "\\" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool sim_on_com5::control_file_exists(const char* name) const
{
    return GetFileAttributesA((control_ + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each line of the transcript: the time, "ms", then the telegram in hex. A
// line still being written has no line end yet and is left for later.
std::vector<sim_on_com5::bytes> sim_on_com5::transcript() const
{
    std::vector<bytes> telegrams;
    const std::string text = read_control_file("transcript.txt");
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = text.substr(begin, end - begin);
        const auto after_time = line.find("ms");
        if (after_time == std::string::npos)
            continue;
        std::istringstream hex(line.substr(after_time + 2));
        bytes telegram;
        unsigned value = 0;
        while (hex >> std::hex >> value)
            telegram.push_back(static_cast<std::uint8_t>(value));
        telegrams.push_back(std::move(telegram));
    }
    return telegrams;
}

std::vector<sim_on_com5::bytes> sim_on_com5::transcript_of(std::size_t n) const
{
    std::vector<bytes> t;
    wait_for(
        [&] {
            t = transcript();
            return t.size() >= n;
        },
        transcript_patience);
    return t;
}

bool running_under_wine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
