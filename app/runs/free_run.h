// SPDX-License-Identifier: GPL-3.0-or-later
// The free run: drives while a drive button is held.
#pragma once

#include "drive_thread.h"

// Drives while the button is held; shows the checked readouts pass after pass.
class free_run_thread : public drive_thread {
public:
    free_run_thread(std::shared_ptr<drive_share> share, intent asked) : drive_thread(std::move(share), asked) {}

protected:
    outcome pass(serial_link& link) override;
};
