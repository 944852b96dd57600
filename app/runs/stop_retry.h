// SPDX-License-Identifier: GPL-3.0-or-later
// Sends the stops in doubt again until the brick confirms them: on a lossy
// line (a noisy wire, a radio fade that drops rather than buffers) a stop may
// be lost while the line stays up. Each pass asks the brick for each motor's
// power, where a whole reply of 0 confirms that stop, and writes the others
// again. The link worker holds it as it holds a run.
#pragma once

#include "drive_thread.h"

class stop_retry_thread : public drive_thread {
public:
    // The pause between two passes that got no answer.
    static constexpr std::chrono::milliseconds pause{250};

    explicit stop_retry_thread(std::shared_ptr<drive_share> share) : drive_thread(std::move(share), {}) {}

protected:
    link_worker::policy pass_policy() const override;
    outcome pass(serial_link& link) override;

private:
    std::chrono::steady_clock::time_point next_pass_{};
};
