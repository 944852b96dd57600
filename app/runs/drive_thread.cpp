// SPDX-License-Identifier: GPL-3.0-or-later
// A drive run's steps on the link worker: its reading, the motor's start and
// stop, and what it hands the window. A run touches no control.
#include "drive_thread.h"

#include "memo.h"
#include "reading_log.h"
#include "remote_state.h"
#include "unit_setting.h"
#include "window_queue.h"

drive_share::drive_share(std::shared_ptr<window_queue> queue, memo* length_display,
                         std::function<void()> sonar_run_ended, std::shared_ptr<reading_log> readings,
                         shown_readouts* shown)
    : to_window(std::move(queue)), length_display(length_display), sonar_run_ended(std::move(sonar_run_ended)),
      stops(state().the_motor), readings(std::move(readings)), shown(shown)
{
}

drive_thread::drive_thread(std::shared_ptr<drive_share> share, intent asked)
    : share_(std::move(share)), asked_(asked), connection_(state().the_link.connection())
{
}

void drive_thread::start(std::shared_ptr<drive_thread> run)
{
    state().the_worker.hold(std::move(run));
}

// With the state gone, its worker has ended, and every run with it.
bool drive_thread::wait_for_all(std::chrono::milliseconds timeout)
{
    return !state_installed() || state().the_worker.wait_for_runs(timeout);
}

void drive_thread::wake()
{
    state().the_worker.wake();
}

// A pass gives up on a silent brick once and belongs to the run's connection.
link_worker::policy drive_thread::pass_policy() const
{
    link_worker::policy p;
    p.priority = link_worker::rank::pass;
    p.asked_by = "drive run";
    p.connection = connection_;
    return p;
}

void drive_thread::finish(serial_link&)
{
    if (!motor_started())
        return;
    if (!stop_already_out())
        stop_motor();
    reading_report stopped{reading_event::stop};
    stopped.power_pct = 0;
    report(stopped);
}

// On the worker, where the window's port changes are served too.
bool drive_thread::start_motor(std::optional<double> limit_cm)
{
    if (terminated())
        return false;
    remote_state& remote = state();
    driven_port_ = remote.the_motor.port;
    remote.the_motor.run(asked_.power);
    reading_report started{reading_event::start};
    started.power_pct = asked_.power;
    started.limit_cm = limit_cm;
    report(started);
    return true;
}

void drive_thread::report(reading_report r)
{
    share().readings->report(std::move(r));
}

void drive_thread::report_pass(const pass_reading& pass, bool distance_asked, bool length_asked)
{
    reading_report r{reading_event::run};
    if (distance_asked) {
        const reading_value v = pass.distance.given ? reading_value::of(pass.distance.centimetres)
                                                     : reading_value::no_reply();
        (asked_.sensor == &state().front_sensor ? r.front_cm : r.back_cm) = v;
    }
    if (length_asked)
        r.length_cm = pass.length_answered && pass.block_tacho_count
                          ? reading_value::of(length_in_centimetres(*pass.block_tacho_count))
                          : reading_value::no_reply();
    r.power_pct = motor_started() ? asked_.power : 0;
    report(r);
}

void drive_thread::stop_motor()
{
    if (line_up())
        share().stops.stop(driven_port_);
    else if (state().the_link.lost())
        share().stops.owe(driven_port_);
}

bool drive_thread::line_up() const
{
    return state().the_link.usable_here();
}

drive_thread::distance_reading drive_thread::take_distance()
{
    return scaled_distance(asked_.sensor->given_distance());
}

drive_thread::distance_reading drive_thread::scaled_distance(std::optional<int> centimetres)
{
    const unit_setting units = current_unit_setting();
    const double limit_cm = units.limit / static_cast<double>(units.factor);
    if (!centimetres)
        return {0.0f, units.format, units.limit, false, 0, limit_cm};
    const auto distance = static_cast<float>(*centimetres * static_cast<double>(units.factor));
    state().last_distance = distance;
    return {distance, units.format, units.limit, true, *centimetres, limit_cm};
}

// The brick gets the telegrams of the reading, then the output-state query,
// then the stop if any: the order of a reading followed by position() and
// stop(). Only the waiting overlaps, since a serial line carries both ways.
drive_thread::pass_reading drive_thread::take_pass_reading(bool with_length, bool stop_at_limit)
{
    if (!with_length)
        return {take_distance(), std::nullopt, false};
    pass_reading pass;
    const ultrasonic_sensor::riding_exchange length{
        [] { state().the_motor.ask_output_state_behind(); },
        [&](std::optional<int> centimetres) {
            pass.distance = scaled_distance(centimetres);
            pass.stopped = stop_at_limit && pass.distance.limit_reached();
            if (pass.stopped)
                share().stops.stop(driven_port());
            pass.block_tacho_count = state().the_motor.take_position(pass.length_answered);
        }};
    int centimetres = 0;
    asked_.sensor->fetch_distance(centimetres, length);
    return pass;
}

void drive_thread::show_reading(const distance_reading& reading, std::string text)
{
    if (reading.given)
        show_in(asked_.display, std::move(text), {shown_reading::kind::run_distance, reading.centimetres});
}

void drive_thread::show_travelled_length(int block_tacho_count)
{
    show_in(share().length_display, travelled_length(block_tacho_count).text,
            {shown_reading::kind::length, block_tacho_count});
}

void drive_thread::show_in(memo* display, std::string text, shown_reading reading)
{
    if (!line_up())
        return;
    share().to_window->post_replacing(display, [display, text = std::move(text), reading, shown = share().shown] {
        display->setText(QString::fromStdString(text));
        shown->shown(display, reading);
    });
}
