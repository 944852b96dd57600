// SPDX-License-Identifier: GPL-3.0-or-later
// The X server held by the test alone (a server grab): every other client,
// a program under test among them, waits on a display that answers nothing
// until the hold ends.
#pragma once

class display_frozen {
public:
    display_frozen();
    ~display_frozen();
    display_frozen(const display_frozen&) = delete;
    display_frozen& operator=(const display_frozen&) = delete;

    // False without an X display to hold.
    bool ok() const { return display_ != nullptr; }

private:
    void* display_;
};
