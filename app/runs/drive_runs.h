// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of its runs: starting them, ending them, the stops.
#pragma once

#include "free_run.h"
#include "sonar_run.h"

#include <functional>
#include <memory>
#include <vector>

class QObject;
class stop_retry_thread;

// The window's side of its runs: the share, and a weak reference to every run
// it started, so an older run stays reachable after a newer one of its kind.
class drive_runs {
public:
    // window: the UI-thread owner of the queue's drainer; length_display: the
    // length memo; sonar_run_ended: applied on the UI thread after each sonar-limited run.
    // readings: where the runs report; shown: the window's record of its readouts.
    drive_runs(QObject* window, memo* length_display, std::function<void()> sonar_run_ended,
               std::shared_ptr<reading_log> readings, shown_readouts* shown);
    // Runs still working hand nothing more to the window and are asked to end.
    ~drive_runs();
    drive_runs(const drive_runs&) = delete;
    drive_runs& operator=(const drive_runs&) = delete;

    void set_update_sonar(bool on);
    void set_update_length(bool on);
    void set_speed(int position);

    // Each drives in the direction (+1, -1) it is started with, with the
    // facing sensor and its memo, at the speed set now.
    std::weak_ptr<free_run_thread> start_free_run(int direction, ultrasonic_sensor* sensor, memo* display);
    std::weak_ptr<sonar_thread> start_sonar_run(int direction, ultrasonic_sensor* sensor, memo* display,
                                                char decimal_separator);
    // Has the link worker send the stops in doubt again, unless it already
    // does; it stops once none is in doubt or the line is gone.
    void retry_stops();

    // Each returns whether it reached a running run.
    bool terminate_free_runs();
    bool terminate_sonar_runs();
    bool terminate_all();
    // On the link worker: stops the motor on the current port and on every
    // port a run still working drove; a stop that fails is owed.
    void stop_driven_motors();
    owed_stops& stops() { return share_->stops; }
    // While held, the runs' changes wait instead of reaching the window.
    void hold_window_changes(bool on);

private:
    template <class Run, class... Arguments>
    std::weak_ptr<Run> start_run(Arguments... arguments);
    drive_thread::intent intent_for(int direction, ultrasonic_sensor* sensor, memo* display) const;
    template <class Run>
    bool terminate_runs_of_kind();
    void wake_all();
    void remember(std::weak_ptr<drive_thread> run);
    void end_retry();

    const std::shared_ptr<drive_share> share_;
    std::vector<std::weak_ptr<drive_thread>> started_;
    std::weak_ptr<stop_retry_thread> retry_;
};
