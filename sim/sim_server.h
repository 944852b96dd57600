// SPDX-License-Identifier: GPL-3.0-or-later
// Serves a sim_brick on a pseudo-terminal: the client opens slave_path()
// (or the COM name it is published as) like a serial device. Runs on its own
// thread until stopped or destroyed. The line can be paced at a baud rate,
// hung up and brought back on a fresh pseudo-terminal while the world goes on,
// and watched by a viewer that never holds up a reply.
#pragma once

#include "port_link.h"
#include "sim_brick.h"
#include "sim_watch.h"

#include <functional>
#include <memory>
#include <string>

class sim_server {
public:
    explicit sim_server(sim_options options = {});
    ~sim_server();
    sim_server(const sim_server&) = delete;
    sim_server& operator=(const sim_server&) = delete;

    // The device the client opens now; empty while hung up or when no
    // pseudo-terminal could be made.
    std::string slave_path() const;
    // The brick itself, for callers that may wait on its lock (tests, the program).
    sim_brick& brick();
    // Changes the brick on the serving thread, soon; returns at once. The
    // caller never takes a lock the server waits on: for a viewer. The number
    // returned is the change's turn: a snapshot whose changes_done reaches it
    // shows the brick after the change.
    std::uint64_t change(std::function<void(sim_brick&)> f);

    // Publishes the line as com_name ("COM2") in the ports directory, again
    // on every fresh line, withdrawn by stop().
    port_link::result publish_as(const std::string& com_name);
    // The line drops, as when an adapter is unplugged: the client's device
    // fails, the COM name leads nowhere, the world goes on.
    // Returns once done, with its turn as change() gives it; so does come_back().
    std::uint64_t hang_up();
    // A fresh pseudo-terminal serves the same world and the COM name points
    // at it. On a line that is up, the old one drops at the same moment.
    std::uint64_t come_back();
    bool line_up() const;

    // Starts handing snapshots (about every snapshot_period) and every
    // exchange to one viewer; a second call gives the same watch. Once every
    // holder has let the watch go, the server stops handing anything over.
    std::shared_ptr<sim_watch> watch();
    static constexpr std::chrono::milliseconds snapshot_period{15};

    // Ends serving; closing the master side hangs up the line.
    void stop();

private:
    struct impl;
    std::unique_ptr<impl> d_;
};
