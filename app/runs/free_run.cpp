// SPDX-License-Identifier: GPL-3.0-or-later
// The free run's pass: the readouts checked, read and shown.
#include "free_run.h"

#include "number_text.h"
#include "remote_state.h"

// The first pass starts the motor; ended while an earlier run still drove,
// or before it got the link, it never starts and sends nothing.
link_intent::outcome free_run_thread::pass(serial_link&)
{
    if (!motor_started())
        return start_motor() && line_up() ? outcome::more : outcome::over;
    const bool sonar = share().update_sonar;
    const bool length = share().update_length;
    if (sonar) {
        const pass_reading pass = take_pass_reading(length, false);
        report_pass(pass, true, length);
        show_reading(pass.distance, format_readout(pass.distance.value, pass.distance.number_format));
        if (pass.block_tacho_count)
            show_travelled_length(*pass.block_tacho_count);
    } else if (length) {
        pass_reading pass;
        pass.block_tacho_count = state().the_motor.position(pass.length_answered);
        report_pass(pass, false, true);
        show_travelled_length(*pass.block_tacho_count);
    }
    if (!line_up())
        return outcome::over;
    // With nothing to show the run only waits for its release or a box checked.
    return sonar || length ? outcome::more : outcome::idle;
}
