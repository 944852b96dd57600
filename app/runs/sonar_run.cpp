// SPDX-License-Identifier: GPL-3.0-or-later
// The sonar-limited run: its first reading, its passes to the limit, its end.
#include "sonar_run.h"

#include "number_text.h"
#include "window_queue.h"

// The first reading is one exchange of its own, waited for to the end.
link_worker::policy sonar_thread::pass_policy() const
{
    link_worker::policy p = drive_thread::pass_policy();
    p.asked_by = "sonar-limited run";
    p.give_up_after_silence = first_done_;
    return p;
}

link_intent::outcome sonar_thread::pass(serial_link&)
{
    return first_done_ ? drive_pass() : first_reading();
}

link_intent::outcome sonar_thread::first_reading()
{
    first_done_ = true;
    const distance_reading reading = take_distance();
    pass_reading first_pass;
    first_pass.distance = reading;
    report_pass(first_pass, true, false);
    const float first = reading.value;
    if (share().update_sonar)
        show_reading(reading, general_number_text(first, decimal_separator_));
    // An end asked for during the first reading leaves the motor as it is.
    if (reading.limit_reached() || !start_motor(reading.limit_cm) || !line_up())
        return outcome::over;
    return outcome::more;
}

// A reading that found the brick silent reads 0 and stops the run at once:
// the length of its pass does not wait for another missing reply. At the
// limit the stop goes out right behind the length query, rather than a
// reply's time on the line later.
link_intent::outcome sonar_thread::drive_pass()
{
    const bool length = share().update_length;
    const pass_reading pass = take_pass_reading(length, true);
    report_pass(pass, true, length);
    stopped_ = pass.stopped;
    const bool at_limit = pass.block_tacho_count ? pass.stopped : pass.distance.limit_reached();
    if (share().update_sonar)
        show_reading(pass.distance, format_readout(pass.distance.value, pass.distance.number_format));
    if (pass.block_tacho_count)
        show_travelled_length(*pass.block_tacho_count);
    return at_limit || !line_up() ? outcome::over : outcome::more;
}

// Ended before its turn it sends nothing, but still gives back its controls.
// A stop sent behind the last count on a line that went meanwhile is still owed.
bool sonar_thread::stop_already_out() const
{
    return stopped_ && line_up();
}

void sonar_thread::finish(serial_link& link)
{
    drive_thread::finish(link);
    share().to_window->post(share().sonar_run_ended);
}
