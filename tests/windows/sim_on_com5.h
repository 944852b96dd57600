// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick for the tests that run under Wine: the Linux program
// verimo-sim, started through Wine with the options given and serving COM5 of
// the Wine prefix, so the test opens "\\.\COM5" as a Windows program would.
// scripts/test --windows says where things are, in the environment:
// VERIMO_SIM (verimo-sim), VERIMO_SIM_SERVE (serve_sim), VERIMO_WINE_PORTS
// (the prefix's dosdevices folder) and VERIMO_WINE_SCRATCH (a folder to work
// in), all as Linux paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class sim_on_com5 {
public:
    using bytes = std::vector<std::uint8_t>;
    static constexpr const char* port_name = "\\\\.\\COM5";

    // Starts serving; failure() says why when it did not.
    explicit sim_on_com5(const std::vector<std::string>& options = {});
    // Ends the simulator and waits until COM5 is gone.
    ~sim_on_com5();
    sim_on_com5(const sim_on_com5&) = delete;
    sim_on_com5& operator=(const sim_on_com5&) = delete;

    // Empty while serving.
    const std::string& failure() const { return failure_; }
    // Every telegram received so far, length prefix included.
    std::vector<bytes> transcript() const;
    // The transcript once it holds n telegrams (or after a few seconds).
    std::vector<bytes> transcript_of(std::size_t n) const;

private:
    std::string read_control_file(const char* name) const;
    bool control_file_exists(const char* name) const;

    std::string control_unix_;
    std::string control_;
    std::string failure_;
};

// Whether this program runs under Wine rather than on Windows itself.
bool running_under_wine();
