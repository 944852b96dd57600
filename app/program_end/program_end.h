// SPDX-License-Identifier: GPL-3.0-or-later
// Every way the program can end, other than Exit and the window's close,
// still stops the motor: a signal that asks it to end, Ctrl+Z, the display
// going away, a crash. main installs them once the application exists and
// ends through finish().
#pragma once

class program_end_scope {
public:
    // Installs the end paths; the window (Form1) is created after this.
    program_end_scope();
    ~program_end_scope();
    program_end_scope(const program_end_scope&) = delete;
    program_end_scope& operator=(const program_end_scope&) = delete;

    // After the message loop, with the window gone: gives the runs their grace
    // to write their stops and lets the port send them. A run still working
    // after the grace ends the process at once. The exit status: status, or
    // 128 plus the signal that asked the program to end.
    int finish(int status);
};
