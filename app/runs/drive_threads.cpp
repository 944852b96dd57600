// SPDX-License-Identifier: GPL-3.0-or-later
// The drive runs and their threads: a free run while a drive button is held, a
// sonar-limited run until the facing sensor reaches the limit. A run touches no
// control; it hands each change to the UI thread.
#include "drive_threads.h"

#include "memo.h"
#include "number_text.h"
#include "reading_log.h"
#include "remote_state.h"
#include "stop_retry.h"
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

drive_thread::window_stop::window_stop() : giving_way_(state().the_worker) {}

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

drive_runs::drive_runs(QObject* window, memo* length_display, std::function<void()> sonar_run_ended,
                       std::shared_ptr<reading_log> readings, shown_readouts* shown)
    : share_(std::make_shared<drive_share>(window_queue::create(window), length_display, std::move(sonar_run_ended),
                                           std::move(readings), shown))
{
}

drive_runs::~drive_runs()
{
    share_->to_window->close();
    terminate_all();
}

void drive_runs::set_update_sonar(bool on)
{
    share_->update_sonar = on;
    if (on)
        wake_all();
}

void drive_runs::set_update_length(bool on)
{
    share_->update_length = on;
    if (on)
        wake_all();
}

void drive_runs::set_speed(int position)
{
    share_->speed = position;
}

template <class Run, class... Arguments>
std::weak_ptr<Run> drive_runs::start_run(Arguments... arguments)
{
    auto run = std::make_shared<Run>(share_, arguments...);
    std::weak_ptr<Run> reference = run;
    remember(reference);
    drive_thread::start(std::move(run));
    return reference;
}

// A new run goes before the stops sent again: its own stop is counted on,
// and the retry starts again behind it for any other port.
drive_thread::intent drive_runs::intent_for(int direction, ultrasonic_sensor* sensor, memo* display) const
{
    return {share_->speed * direction * 10, sensor, display};
}

std::weak_ptr<free_run_thread> drive_runs::start_free_run(int direction, ultrasonic_sensor* sensor, memo* display)
{
    end_retry();
    return start_run<free_run_thread>(intent_for(direction, sensor, display));
}

std::weak_ptr<sonar_thread> drive_runs::start_sonar_run(int direction, ultrasonic_sensor* sensor, memo* display,
                                                        char decimal_separator)
{
    end_retry();
    return start_run<sonar_thread>(intent_for(direction, sensor, display), decimal_separator);
}

void drive_runs::end_retry()
{
    if (auto retry = retry_.lock())
        retry->terminate();
}

void drive_runs::retry_stops()
{
    if (retry_.expired())
        retry_ = start_run<stop_retry_thread>();
}

template <class Run>
bool drive_runs::terminate_runs_of_kind()
{
    bool reached = false;
    for (const std::weak_ptr<drive_thread>& reference : started_) {
        // Only a run still working is reached; one just ending is left alone.
        if (auto run = std::dynamic_pointer_cast<Run>(reference.lock())) {
            run->terminate();
            reached = true;
        }
    }
    return reached;
}

bool drive_runs::terminate_free_runs()
{
    return terminate_runs_of_kind<free_run_thread>();
}

bool drive_runs::terminate_sonar_runs()
{
    return terminate_runs_of_kind<sonar_thread>();
}

bool drive_runs::terminate_all()
{
    return terminate_runs_of_kind<drive_thread>();
}

void drive_runs::stop_current()
{
    link_worker::policy asked;
    asked.priority = link_worker::rank::stop;
    asked.asked_by = "Stop";
    state().the_worker.post(asked, [share = share_](serial_link&) { share->stops.stop_current(); });
}

void drive_runs::stop_driven_motors()
{
    remote_state& remote = state();
    const int current = remote.the_motor.port;
    share_->stops.stop(current);
    for (const std::weak_ptr<drive_thread>& reference : started_)
        if (auto run = reference.lock(); run && run->driven_port() >= 0 && run->driven_port() != current)
            share_->stops.stop(run->driven_port());
}

void drive_runs::hold_window_changes(bool on)
{
    share_->to_window->hold(on);
}

void drive_runs::wake_all()
{
    state().the_worker.wake();
}

void drive_runs::remember(std::weak_ptr<drive_thread> run)
{
    std::erase_if(started_, [](const std::weak_ptr<drive_thread>& reference) { return reference.expired(); });
    started_.push_back(std::move(run));
}
