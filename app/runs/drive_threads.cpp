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

#include <thread>

namespace {

// An idle free run looks at the check boxes at least this often, in case a wake is missed.
constexpr std::chrono::milliseconds idle_wait_bound{5};

} // namespace

struct drive_thread::registry {
    std::mutex mutex;
    std::condition_variable all_ended;
    int working = 0;
    // Runs asked to end whose work is not over yet.
    int stopping = 0;
    std::atomic<bool> stop_waiting{false};
    // Held by each run for its whole work: a run starts its motor only after every
    // earlier run has sent its stop, which would otherwise stop the newer run.
    std::mutex drive_order;

    void ended_one()
    {
        std::lock_guard guard(mutex);
        --working;
        all_ended.notify_all();
    }
};

// Never destroyed: a run may still be ending while the process exits.
drive_thread::registry& drive_thread::runs()
{
    static registry& all = *new registry;
    return all;
}

drive_share::drive_share(std::shared_ptr<window_queue> queue, memo* length_display,
                         std::function<void()> sonar_run_ended, std::shared_ptr<reading_log> readings,
                         shown_readouts* shown)
    : to_window(std::move(queue)), length_display(length_display), sonar_run_ended(std::move(sonar_run_ended)),
      stops(state().the_motor), readings(std::move(readings)), shown(shown)
{
}

void drive_thread::start(std::shared_ptr<drive_thread> run)
{
    registry& all = runs();
    {
        std::lock_guard guard(all.mutex);
        ++all.working;
    }
    try {
        std::thread([run = std::move(run)]() mutable {
            {
                std::lock_guard order(runs().drive_order);
                serial_link::keep_to_connection keep(state().the_link, run->connection_);
                // A release, Stop or a close cuts the wait for a reply short,
                // so the stop goes out at once rather than after the pass.
                serial_link::stop_waiting_when asked_to_end(state().the_link, run->terminate_requested_);
                run->execute();
                run->work_done();
            }
            // The run is freed here; the window's references to it expire.
            run.reset();
            runs().ended_one();
        }).detach();
    } catch (...) {
        all.ended_one();
        throw;
    }
}

bool drive_thread::wait_for_all(std::chrono::milliseconds timeout)
{
    registry& all = runs();
    std::unique_lock guard(all.mutex);
    return all.all_ended.wait_for(guard, timeout, [&all] { return all.working == 0; });
}

void drive_thread::terminate()
{
    {
        std::lock_guard guard(idle_mutex_);
        terminate_requested_ = true;
    }
    idle_wake_.notify_all();
    registry& all = runs();
    std::lock_guard guard(all.mutex);
    if (work_over_ || counted_as_stopping_)
        return;
    counted_as_stopping_ = true;
    all.stop_waiting = ++all.stopping > 0;
}

void drive_thread::work_done()
{
    if (driven_port_ >= 0) {
        reading_report stopped{reading_event::stop};
        stopped.power_pct = 0;
        report(stopped);
    }
    registry& all = runs();
    std::lock_guard guard(all.mutex);
    work_over_ = true;
    if (counted_as_stopping_)
        all.stop_waiting = --all.stopping > 0;
}

const std::atomic<bool>& drive_thread::stop_waiting()
{
    return runs().stop_waiting;
}

drive_thread::window_stop::window_stop()
{
    registry& all = runs();
    std::lock_guard guard(all.mutex);
    all.stop_waiting = ++all.stopping > 0;
}

drive_thread::window_stop::~window_stop()
{
    registry& all = runs();
    std::lock_guard guard(all.mutex);
    all.stop_waiting = --all.stopping > 0;
}

void drive_thread::wake()
{
    {
        std::lock_guard guard(idle_mutex_);
        woken_ = true;
    }
    idle_wake_.notify_all();
}

void drive_thread::idle_wait()
{
    wait_a_while(idle_wait_bound);
}

void drive_thread::wait_a_while(std::chrono::milliseconds bound)
{
    std::unique_lock guard(idle_mutex_);
    idle_wake_.wait_for(guard, bound, [this] { return woken_ || terminated(); });
    woken_ = false;
}

// The port is read under the link's lock, where the window changes it.
bool drive_thread::start_motor(std::optional<double> limit_cm)
{
    remote_state& remote = state();
    const int power = share().speed * remote.direction * 10;
    {
        std::lock_guard guard(remote.the_link.lock());
        if (terminated())
            return false;
        driven_port_ = remote.the_motor.port;
        remote.the_motor.run(power);
    }
    power_ = power;
    reading_report started{reading_event::start};
    started.power_pct = power;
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
        (state().active_sensor.load() == &state().front_sensor ? r.front_cm : r.back_cm) = v;
    }
    if (length_asked)
        r.length_cm = pass.length_answered && pass.block_tacho_count
                          ? reading_value::of(length_in_centimetres(*pass.block_tacho_count))
                          : reading_value::no_reply();
    r.power_pct = power_;
    report(r);
}

void drive_thread::stop_motor()
{
    std::lock_guard guard(state().the_link.lock());
    if (line_up())
        share().stops.stop(driven_port_);
    else if (state().the_link.lost())
        share().stops.owe(driven_port_);
}

std::uint64_t drive_thread::the_link_connection()
{
    return state().the_link.connection();
}

bool drive_thread::line_up() const
{
    return state().the_link.usable_here();
}

drive_thread::distance_reading drive_thread::take_distance()
{
    return scaled_distance(state().active_sensor.load()->given_distance());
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
    state().active_sensor.load()->fetch_distance(centimetres, length);
    return pass;
}

void drive_thread::show_reading(const distance_reading& reading, std::string text)
{
    if (reading.given)
        show_in(state().active_display, std::move(text), {shown_reading::kind::run_distance, reading.centimetres});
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

void free_run_thread::execute()
{
    // Ended while an earlier run still drove, or before it got the link: it
    // never started, so it sends nothing.
    if (!start_motor())
        return;
    do {
        // A pass that found the brick silent does not wait for its other replies.
        serial_link::give_up_when_silent silent_pass(state().the_link);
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
        // With nothing to show the run only waits for its release or a box checked.
        if (!sonar && !length)
            idle_wait();
    } while (!terminated() && line_up());
    stop_motor();
}

void sonar_thread::execute()
{
    // Ended before its turn: it sends nothing, but still gives back its controls.
    if (!terminated())
        drive_to_the_limit();
    share().to_window->post(share().sonar_run_ended);
}

void sonar_thread::drive_to_the_limit()
{
    const distance_reading reading = take_distance();
    pass_reading first_pass;
    first_pass.distance = reading;
    report_pass(first_pass, true, false);
    const float first = reading.value;
    if (share().update_sonar)
        show_reading(reading, general_number_text(first, decimal_separator_));
    // An end asked for during the first reading leaves the motor as it is.
    if (reading.limit_reached() || !start_motor(reading.limit_cm))
        return;
    bool at_limit = false;
    bool stopped = false;
    do {
        // A reading that found the brick silent reads 0 and stops the run at
        // once: the length of its pass does not wait for another missing reply.
        serial_link::give_up_when_silent silent_pass(state().the_link);
        // At the limit the stop goes out right behind the length query,
        // rather than a reply's time on the line later.
        const bool length = share().update_length;
        const pass_reading pass = take_pass_reading(length, true);
        report_pass(pass, true, length);
        stopped = pass.stopped;
        at_limit = pass.block_tacho_count ? pass.stopped : pass.distance.limit_reached();
        if (share().update_sonar)
            show_reading(pass.distance, format_readout(pass.distance.value, pass.distance.number_format));
        if (pass.block_tacho_count)
            show_travelled_length(*pass.block_tacho_count);
    } while (!terminated() && !at_limit && line_up());
    // A stop sent behind the last count on a line that went meanwhile is still owed.
    if (!stopped || !line_up())
        stop_motor();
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
std::weak_ptr<free_run_thread> drive_runs::start_free_run()
{
    end_retry();
    return start_run<free_run_thread>();
}

std::weak_ptr<sonar_thread> drive_runs::start_sonar_run(char decimal_separator)
{
    end_retry();
    return start_run<sonar_thread>(decimal_separator);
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

void drive_runs::stop_driven_motors()
{
    remote_state& remote = state();
    std::lock_guard guard(remote.the_link.lock());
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
    for (const std::weak_ptr<drive_thread>& reference : started_)
        if (auto run = reference.lock())
            run->wake();
}

void drive_runs::remember(std::weak_ptr<drive_thread> run)
{
    std::erase_if(started_, [](const std::weak_ptr<drive_thread>& reference) { return reference.expired(); });
    started_.push_back(std::move(run));
}
