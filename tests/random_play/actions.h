// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions in random play, made through the window system as a
// person makes them (X input on the play's own X server): the drive buttons
// pressed and released with any mouse button (also outside the button, or
// lost to another window), Stop, the Update buttons, Reset, the three check
// boxes, the limit typed, the speed, the four port lists, Connect or
// Disconnect, double clicks, Exit, the window's close or a signal that asks
// the program to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT); the drive keys
// pressed, held (the server repeats them) and released, also as one hold of a
// moment, and the focus moved; a popup (a port list's drop-down, the limit
// box's context menu) taking the keyboard while a drive key is let go of; and
// every core of the machine busy a moment.
// Input made while a click's exchanges run reaches the window then, as a
// person's does.
#pragma once

#include "play_steps.h"

#include <memory>
#include <random>
#include <string>

class window_fixture;
class x_input;
class x_marks;

play_step random_action(std::mt19937& rng);

// The operator's hands, used from the thread that plays the steps: the mouse
// and keys through the X server, and a look at the window on its own thread.
class operator_hands {
public:
    explicit operator_hands(window_fixture& fixture);
    ~operator_hands();
    operator_hands(const operator_hands&) = delete;
    operator_hands& operator=(const operator_hands&) = delete;

    // False without an X display with the test extension.
    bool ok() const;
    // Does step when it is an operator action and waits until the window has
    // read its input; false when it is none.
    bool apply(const play_step& step);
    // The window has been closed (Exit, the close button).
    bool window_closed();

private:
    void give_window_the_keyboard();
    void wait_for_keyboard(bool wanted);
    // Waits until the window has read every event sent so far.
    void land();
    void click_on(const char* name);
    // False for Space while the focus is on no drive button.
    bool space_drives_here(const std::string& key);
    void keys(std::initializer_list<int> keys);
    void popup(const std::string& value);

    window_fixture& fixture_;
    std::unique_ptr<x_input> x_;
    std::unique_ptr<x_marks> marks_;
    unsigned long window_ = 0;
    unsigned long serial_ = 0;
};
