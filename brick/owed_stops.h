// SPDX-License-Identifier: GPL-3.0-or-later
// The stops the brick is owed: a motor that a run, Stop or Disconnect meant to
// stop, whose stop telegram never reached the brick, or may not have. The
// brick keeps the last output state it got, so that motor turns on until a
// stop gets through. What is owed on a line outlives the process: it is kept
// per COM name (owed_stops_file) and sent at the next Connect to that name.
#pragma once

#include "telegram_codes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class drive_motor;

class owed_stops {
public:
    static constexpr int output_ports = output_port_count;

    explicit owed_stops(drive_motor& motor) : motor_(motor) {}

    // Sends the stop to the motor on port. A write that fails (the line hung
    // up, perhaps unnoticed until now) owes the stop. True when it went out.
    bool stop(int port);
    // The same on the port the motor is set to now.
    bool stop_current();
    // A stop that could not go out at all: its line was found lost first.
    void owe(int port);
    // Connect opens the line of this COM name: what an earlier session, of
    // this process or another, still owed on it is owed now, to be sent.
    void use_line(const std::string& com_name);
    // Writes a stop to every port owed one. Each stops being owed once its
    // write succeeded, and is owed again if the line is found lost before it
    // carried a reply after that stop.
    void send();
    // The line is gone: a stop that no whole reply to a later telegram
    // confirmed may have died in the line's buffers with it, so it is owed
    // again. A line closed on purpose had its stop written last, before the
    // close, by the link worker: its stops count as delivered, unless the
    // brick had stopped answering.
    void line_ended(bool lost);
    bool any() const { return owed_ != 0; }

    // Looks at what the link learnt since the stops went out: a whole reply
    // to a later telegram confirms a stop; a stop written while the brick did
    // not answer, or followed by a reply that never began, is in doubt. A
    // lossy line drops telegrams and replies alike, so a stop it swallowed is
    // found only so, and a reply to a later telegram no longer proves that
    // one in doubt arrived: only confirm_by_state does.
    void review();
    // Asks the brick for the power of each motor whose stop is in doubt; a
    // whole reply of power 0 confirms that stop.
    void confirm_by_state();
    // One bit per output port whose stop may not have reached the brick:
    // owed, or written and in doubt.
    unsigned in_doubt() const { return owed_ | doubtful_; }
    // Of those, the ones an Exit tells the operator of: owed, or sent again
    // and still not confirmed. A stop merely awaiting its confirmation from a
    // slow brick is not.
    unsigned unconfirmed_at_exit() const { return owed_ | (doubtful_ & sent_again_); }
    // The stops owed and those in doubt go out again. False when none is in doubt.
    bool send_again();
    // The COM name of the line in use, or last used; empty before the first.
    std::string line_name();

private:
    // A stop to port went out just now; under accounts_.
    void sent(int port);
    // The brick has the stop to port: nothing is owed or in doubt there; under accounts_.
    void confirmed(int port);
    // The ports in doubt, kept on disk for the line in use.
    void keep();

    // The link worker sends and confirms; the window reviews: the accounts
    // change under this, never while a telegram is on its way.
    std::mutex accounts_;
    drive_motor& motor_;
    // One bit per output port (A, B, C): a run may have driven another port
    // than the one the window stops now.
    std::atomic<unsigned> owed_{0};
    // Stops written, not yet known to have reached the brick, and the link's
    // number of each one's telegram: a whole reply to a later telegram proves it arrived.
    std::atomic<unsigned> unconfirmed_{0};
    // Of those, the ones written when or before the brick stopped answering.
    std::atomic<unsigned> doubtful_{0};
    // Of those, the ones sent again.
    std::atomic<unsigned> sent_again_{0};
    std::array<std::atomic<std::uint64_t>, output_ports> stop_telegram_{};
    // The file of the line in use, and what it holds; under file_mutex_.
    std::mutex file_mutex_;
    std::string line_name_;
    std::string file_;
    unsigned kept_ = 0;
};
