// SPDX-License-Identifier: GPL-3.0-or-later
// The sonar-limited run: drives until the facing sensor reaches the limit.
#pragma once

#include "drive_thread.h"

// Drives until the facing sensor reports the limit or less, then tells the window it ended.
class sonar_thread : public drive_thread {
public:
    // decimal_separator: the user's, for the first reading's text.
    sonar_thread(std::shared_ptr<drive_share> share, intent asked, char decimal_separator)
        : drive_thread(std::move(share), asked), decimal_separator_(decimal_separator)
    {
    }

protected:
    link_worker::policy pass_policy() const override;
    outcome pass(serial_link& link) override;
    void finish(serial_link& link) override;
    bool stop_already_out() const override;

private:
    // The first pass reads before the motor starts; a run at its limit never starts it.
    outcome first_reading();
    outcome drive_pass();

    const char decimal_separator_;
    bool first_done_ = false;
    // The stop went out right behind the last pass's count.
    bool stopped_ = false;
};
