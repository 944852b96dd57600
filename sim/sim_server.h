// Serves a sim_brick on a pseudo-terminal: the client opens slave_path()
// like a serial device. Runs on its own thread until stopped or destroyed.
#pragma once

#include "sim_brick.h"

#include <memory>
#include <string>

class sim_server {
public:
    explicit sim_server(sim_options options = {});
    ~sim_server();
    sim_server(const sim_server&) = delete;
    sim_server& operator=(const sim_server&) = delete;

    // The device the client opens; empty when no pseudo-terminal could be made.
    const std::string& slave_path() const;
    sim_brick& brick();
    // Ends serving; closing the master side hangs up the line.
    void stop();

private:
    struct impl;
    std::unique_ptr<impl> d_;
};
