// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of its runs.
#include "drive_runs.h"

#include "remote_state.h"
#include "stop_retry.h"
#include "window_queue.h"

// Starts runs by handing them to the link worker and keeps weak references, through which it later
// asks them to end or finds the ports they drove. Settings and window changes pass through the
// share, which the runs own too, so it outlives this object while a run still works. Ending a run
// only asks; nothing here waits for it.
drive_runs::drive_runs(QObject* window, memo* length_display, std::function<void()> sonar_run_ended,
                       std::shared_ptr<reading_log> readings, shown_readouts* shown)
    : share_(std::make_shared<drive_share>(window_queue::create(window), length_display, std::move(sonar_run_ended),
                                           std::move(readings), shown))
{
}

drive_runs::~drive_runs()
{
    // The queue is closed first: a sonar-limited run posts its end even when asked to stop, and
    // that must not reach a window being destroyed.
    share_->to_window->close();
    terminate_all();
}

void drive_runs::set_update_sonar(bool on)
{
    // Stored before the wake, so an idle run looking again finds the box checked. Unchecking needs
    // no wake, since a working run reads the flag at each pass.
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
    // Speed 7 with direction -1 gives 7 * -1 * 10 = -70 percent. The run keeps this value, so a
    // later set_speed affects only runs started after it.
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
    // Reaches a stop retry as well, since start_run remembers it too, so true need not mean a
    // motor was driven.
    return terminate_runs_of_kind<drive_thread>();
}

void drive_runs::stop_driven_motors()
{
    remote_state& remote = state();
    const int current = remote.the_motor.port;
    share_->stops.stop(current);
    // With current port 0 and runs on 0, 2 and -1 (motor not started), this loop stops only port
    // 2.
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
    // Swept only when a run is added, so the loops over started_ must expect expired references.
    std::erase_if(started_, [](const std::weak_ptr<drive_thread>& reference) { return reference.expired(); });
    started_.push_back(std::move(run));
}
