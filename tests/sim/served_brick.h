// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated brick served on a pseudo-terminal and published as COM7 in a
// config home of the test's own; the client opens the COM name.
#pragma once

#include "pty_talk.h"
#include "sim_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

class served_brick : public testing::Test {
protected:
    using bytes = sim_test::bytes;

    explicit served_brick(sim_options options = {})
    {
        ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
        server = std::make_unique<sim_server>(options);
    }
    void SetUp() override
    {
        const port_link::result r = server->publish_as("COM7");
        ASSERT_TRUE(r.published) << r.message;
        link = r.link_path;
    }

    // The client opens the COM name as the window does: through the link.
    std::unique_ptr<pty_client> open_com7() const { return std::make_unique<pty_client>(link); }
    // The server changes the brick on its own thread, soon; a test that talks
    // to the changed brick next waits until the change is in.
    void changed(const std::function<void(sim_brick&)>& f)
    {
        std::promise<void> done;
        server->change([&](sim_brick& b) {
            f(b);
            done.set_value();
        });
        done.get_future().wait();
    }
    std::string link_target() const
    {
        std::error_code ec;
        return std::filesystem::read_symlink(link, ec).string();
    }

    temp_dir home;
    std::unique_ptr<sim_server> server;
    std::string link;
};
