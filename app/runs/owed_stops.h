// SPDX-License-Identifier: GPL-3.0-or-later
// The stops the brick is owed: a motor that a run, Stop or Disconnect meant to
// stop, whose stop telegram never reached the brick. The brick keeps the last
// output state it got, so that motor turns on until a stop gets through.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class drive_motor;

class owed_stops {
public:
    explicit owed_stops(drive_motor& motor) : motor_(motor) {}

    // Sends the stop to the motor on port. A write that fails (the line hung
    // up, perhaps unnoticed until now) owes the stop. True when it went out.
    bool stop(int port);
    // The same on the port the motor is set to now.
    bool stop_current();
    // A stop that could not go out at all: its line was found lost first.
    void owe(int port);
    // Writes a stop to every port owed one. Each stops being owed once its
    // write succeeded, and is owed again if the line is found lost before it
    // carried a reply after that stop.
    void send();
    // The line is gone: a stop that no whole reply to a later telegram
    // confirmed may have died in the line's buffers with it, so it is owed
    // again. A line closed on purpose had its stop written last, under the
    // link's lock, before the close: its stops count as delivered.
    void line_ended(bool lost);
    bool any() const { return owed_ != 0; }

private:
    // A stop to port went out just now.
    void sent(int port);

    static constexpr int output_ports = 3;
    drive_motor& motor_;
    // One bit per output port (A, B, C): a run may have driven another port
    // than the one the window stops now.
    std::atomic<unsigned> owed_{0};
    // Stops written, not yet known to have reached the brick, and the link's
    // number of each one's telegram: a whole reply to a later telegram proves it arrived.
    std::atomic<unsigned> unconfirmed_{0};
    std::array<std::atomic<std::uint64_t>, output_ports> stop_telegram_{};
};
