// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick of a window test that runs as a Windows program under
// Wine: the brick is served from Linux by sim_host, on a pseudo-terminal
// published as Wine's COMn, and told what to do over a local TCP connection
// (the port in VERIMO_SIM_HOST, set by scripts/test --windows). The calls
// are those of sim_server and sim_brick that the window's tests make.
#pragma once

#include "sim_options.h"

struct noted_exchange;

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class remote_sim_brick {
public:
    using bytes = std::vector<std::uint8_t>;

    void set_battery(int mv);
    void set_readings(int sensor_port, const std::vector<int>& readings);
    void set_block_tacho_count(int motor_port, int count);
    void set_silent(bool on);
    void set_deaf(bool on);
    void set_reply_delay(int ms);
    void set_cut_replies(int n);
    void set_silent_after(int n);
    void set_hangup_after(int n);
    void set_stray_bytes(int n);
    void set_stay_busy(bool on);
    void set_garbage(bool on);
    void set_busy_polls(int n);
    void set_measure_ms(int ms);
    void set_line_rate(int baud);
    // The brick takes one whole telegram as if it came off the line.
    void handle(const bytes& telegram);
    // Played by the brick's host (brick_plays.h).
    void cut_replies_after(int answered, int bytes);
    void note_exchanges();
    std::vector<noted_exchange> exchanges_noted();

    int motor_power(int port);
    int block_tacho_count();
    int telegram_count();
    std::vector<bytes> transcript();
    void clear_transcript();

private:
    friend class remote_sim_server;
    // Sends one line and returns the answer; empty when the connection failed.
    std::string ask(const std::string& line);
    void tell(const std::string& line);
    int number(const std::string& line);

    std::uintptr_t socket_ = ~std::uintptr_t(0);
    std::mutex lock_;
    std::string pending_;
};

class remote_sim_server {
public:
    explicit remote_sim_server(const sim_options& options = {});
    ~remote_sim_server();
    remote_sim_server(const remote_sim_server&) = delete;
    remote_sim_server& operator=(const remote_sim_server&) = delete;

    struct publish_result {
        bool published = false;
        std::string message;
    };
    publish_result publish_as(const std::string& com_name);
    // Makes COM<com_number> lead to a Linux device path, for as long as this brick serves.
    void publish_port(int com_number, const std::string& device);

    remote_sim_brick& brick() { return brick_; }
    void hang_up();
    void come_back();
    void stop();

private:
    remote_sim_brick brick_;
};
