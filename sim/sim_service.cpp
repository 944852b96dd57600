// SPDX-License-Identifier: GPL-3.0-or-later
// Serving from a command line: every failure becomes one line for stderr
// before anything is published, so a failed start leaves no link behind.
#include "sim_service.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

sim_service::sim_service(sim_command_line c) : command_line_(std::move(c))
{
    if (!command_line_.transcript_path.empty()) {
        transcript_ = std::make_unique<transcript_file>(command_line_.transcript_path);
        if (!transcript_->is_open()) {
            error_ = "cannot write " + command_line_.transcript_path + ": " + std::strerror(errno);
            return;
        }
    }
    // A session may run for hours; the file, not memory, keeps the telegrams.
    sim_options options = command_line_.options;
    options.keep_transcript = false;
    server_ = std::make_unique<sim_server>(options);
    const std::string device = server_->slave_path();
    if (device.empty()) {
        error_ = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        return;
    }
    if (transcript_)
        server_->brick().on_telegram([t = transcript_.get()](const auto& telegram) { t->write(telegram); });
    banner_ = {"simulated brick on " + device};
    if (!command_line_.port_name.empty()) {
        const port_link::result link = server_->publish_as(command_line_.port_name);
        if (!link.published) {
            error_ = link.message;
            return;
        }
        banner_.push_back("published as " + command_line_.port_name + ": " + link.link_path);
    }
}

void sim_service::print_banner() const
{
    for (const std::string& line : banner_)
        std::printf("verimo-sim: %s\n", line.c_str());
    std::fflush(stdout);
}

sim_service::~sim_service()
{
    // The server goes first: its thread may still write to the transcript.
    server_.reset();
}
