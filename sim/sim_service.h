// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick as the programs serve it from their command line: the
// transcript file, the server on its pseudo-terminal, the published COM name.
// verimo-sim and its window share it, so both serve alike.
#pragma once

#include "sim_command_line.h"
#include "sim_server.h"
#include "transcript_file.h"

#include <memory>
#include <string>
#include <vector>

class sim_service {
public:
    // Starts serving; check error() afterwards.
    explicit sim_service(sim_command_line c);
    ~sim_service();
    sim_service(const sim_service&) = delete;
    sim_service& operator=(const sim_service&) = delete;

    // Empty while serving; else one line saying what went wrong.
    const std::string& error() const { return error_; }
    // What the program prints once serving: the device and the COM name,
    // each line after "verimo-sim: ".
    void print_banner() const;
    sim_server& server() { return *server_; }
    const sim_command_line& command_line() const { return command_line_; }

private:
    sim_command_line command_line_;
    std::unique_ptr<transcript_file> transcript_;
    std::unique_ptr<sim_server> server_;
    std::string error_;
    std::vector<std::string> banner_;
};
