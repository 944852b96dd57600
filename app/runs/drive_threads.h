// SPDX-License-Identifier: GPL-3.0-or-later
// The drive runs: a free run lasts while a drive button is held, a sonar-limited
// run until the facing sensor reaches the limit. Each works in a detached thread
// of its own that frees the run when its work ends; the window only keeps weak
// references to them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "owed_stops.h"
#include "reading_report.h"
#include "shown_readouts.h"

class QObject;
class memo;
class reading_log;
class stop_retry_thread;
class window_queue;

// What the window shares with its runs. A run keeps it alive, so a run that
// outlives the window still finds it (and its closed queue).
struct drive_share {
    drive_share(std::shared_ptr<window_queue> queue, memo* length_display, std::function<void()> sonar_run_ended,
                std::shared_ptr<reading_log> readings, shown_readouts* shown);

    // The only way a run reaches the window: closures applied on the UI thread.
    const std::shared_ptr<window_queue> to_window;
    // The memo a run shows the travelled length in; the distance goes to active_display.
    memo* const length_display;
    // Handed to the UI thread when a sonar-limited run ends.
    const std::function<void()> sonar_run_ended;
    // Mirrors of controls a run reads at each use, kept up to date by the UI thread.
    std::atomic<bool> update_sonar{false};
    std::atomic<bool> update_length{true};
    std::atomic<int> speed{7};
    // Every stop the brick is owed, whoever could not send it.
    owed_stops stops;
    // Where every reading a run takes is reported.
    const std::shared_ptr<reading_log> readings;
    // The window's record of what its readouts show; touched on the UI
    // thread only, by the closures a run hands there.
    shown_readouts* const shown;
};

class drive_thread {
public:
    virtual ~drive_thread() = default;
    drive_thread(const drive_thread&) = delete;
    drive_thread& operator=(const drive_thread&) = delete;

    // Starts the work in a detached thread that holds the only strong reference.
    static void start(std::shared_ptr<drive_thread> run);
    // Asks the work to end at its next test; never waits.
    void terminate();
    bool terminated() const { return terminate_requested_; }
    // An idle run looks again at what it has to show.
    void wake();
    // The output port whose motor the run started; -1 before it did.
    int driven_port() const { return driven_port_; }

    // Waits up to timeout for every run of the process to end; false if some still work.
    static bool wait_for_all(std::chrono::milliseconds timeout);
    // True while a run asked to end has yet to write its stop. A click's
    // waits for replies give way to it, so that a stop never waits behind a
    // click's reading of a silent brick.
    static const std::atomic<bool>& stop_waiting();
    // A stop the window writes itself (Stop with no run to end, the window
    // closing): while one lives, a click's waits give way as to a run's stop.
    class window_stop {
    public:
        window_stop();
        ~window_stop();
        window_stop(const window_stop&) = delete;
        window_stop& operator=(const window_stop&) = delete;
    };
    // What the program's end gives its runs, asked to end as the window
    // closed, to write their stops. A run asked to end cuts its wait for a
    // reply short and writes its stop at once; this bounds one stuck past that.
    static constexpr std::chrono::milliseconds stop_grace{1000};

protected:
    // A run belongs to the connection it was started on.
    explicit drive_thread(std::shared_ptr<drive_share> share)
        : share_(std::move(share)), connection_(the_link_connection())
    {
    }
    static std::uint64_t the_link_connection();

    virtual void execute() = 0;

    drive_share& share() { return *share_; }
    // Waits a few milliseconds at most; returns at once on terminate or wake.
    void idle_wait();
    // The same, up to bound.
    void wait_a_while(std::chrono::milliseconds bound);

    // Starts the motor unless the run was asked to end while it waited for
    // the link (a click's exchanges or an earlier run's stop held it): the
    // motor never turns after its intent ended. False then, with nothing to stop.
    // The start is reported, with the limit of a sonar-limited run.
    bool start_motor(std::optional<double> limit_cm = std::nullopt);
    // Stops the motor the run started, on the port it started it on. A stop
    // that fails, or finds its line hung up, is owed to the next connection.
    // On a line Disconnect closed, Disconnect has sent it.
    void stop_motor();
    // The link still carries telegrams on the run's connection: open, not
    // hung up, not closed and opened again since. A run ends with it.
    bool line_up() const;
    // A reading with the number format in force when it was scaled. One the
    // sensor never gave is 0, so a run limited by it stops, and is not shown.
    // A reading scaled, written and limited in one unit: the one in force when it came.
    struct distance_reading {
        float value;
        std::string number_format;
        int limit;
        bool given;
        int centimetres; // as the sensor gave it
        double limit_cm;
        // The limit compared exactly with the stored single-precision distance.
        bool limit_reached() const { return static_cast<double>(limit) >= static_cast<double>(value); }
    };
    // Reads the active sensor and stores last_distance = reading x unit_factor.
    distance_reading take_distance();
    // One pass's reading, and with the length live the block tacho count: its
    // query rides right behind the reading's low-speed read, before the
    // distance comes back. stop_at_limit: a reading at the limit sends the
    // stop right behind that query, before the count comes back.
    struct pass_reading {
        distance_reading distance{};
        std::optional<int> block_tacho_count;
        bool length_answered = false;
        bool stopped = false;
    };
    pass_reading take_pass_reading(bool with_length, bool stop_at_limit);
    // Shows a reading the sensor gave in the active distance memo, as text.
    void show_reading(const distance_reading& reading, std::string text);
    // Shows the length travelled at that block tacho count in the length memo.
    void show_travelled_length(int block_tacho_count);
    // A newer text for the same memo replaces this one while it still waits.
    // Nothing read on a line that is gone is shown.
    void show_in(memo* display, std::string text, shown_reading reading);
    // Reports what a pass read: the facing sensor's distance when it was
    // asked, the length when it was, with the power driven.
    void report_pass(const pass_reading& pass, bool distance_asked, bool length_asked);

private:
    static distance_reading scaled_distance(std::optional<int> centimetres);

    // Every run of the process: how many still work, and the order they drive in.
    struct registry;
    static registry& runs();

    // The run's work is over: its stop, if any, is written.
    void work_done();
    void report(reading_report r);

    const std::shared_ptr<drive_share> share_;
    const std::uint64_t connection_;
    // Under the registry's mutex: counted among the runs whose stop waits,
    // and the work over.
    bool counted_as_stopping_ = false;
    bool work_over_ = false;
    std::atomic<int> driven_port_{-1};
    // The power the run's motor was started with.
    int power_ = 0;
    std::atomic<bool> terminate_requested_{false};
    std::mutex idle_mutex_;
    std::condition_variable idle_wake_;
    bool woken_ = false;
};

// Drives while the button is held; shows the checked readouts pass after pass.
class free_run_thread : public drive_thread {
public:
    explicit free_run_thread(std::shared_ptr<drive_share> share) : drive_thread(std::move(share)) {}

protected:
    void execute() override;
};

// Drives until the facing sensor reports the limit or less, then tells the window it ended.
class sonar_thread : public drive_thread {
public:
    // decimal_separator: the user's, for the first reading's text.
    sonar_thread(std::shared_ptr<drive_share> share, char decimal_separator)
        : drive_thread(std::move(share)), decimal_separator_(decimal_separator)
    {
    }

protected:
    void execute() override;

private:
    void drive_to_the_limit();

    const char decimal_separator_;
};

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

    std::weak_ptr<free_run_thread> start_free_run();
    std::weak_ptr<sonar_thread> start_sonar_run(char decimal_separator);
    // Sends the stops in doubt again on a thread of its own, unless one
    // already does; the thread ends once none is in doubt or the line is gone.
    void retry_stops();

    // Each returns whether it reached a running run.
    bool terminate_free_runs();
    bool terminate_sonar_runs();
    bool terminate_all();
    // Under the link's lock: stops the motor on the current port and on every
    // port a run still working drove; a stop that fails is owed.
    void stop_driven_motors();
    owed_stops& stops() { return share_->stops; }
    // While held, the runs' changes wait instead of reaching the window.
    void hold_window_changes(bool on);

private:
    template <class Run, class... Arguments>
    std::weak_ptr<Run> start_run(Arguments... arguments);
    template <class Run>
    bool terminate_runs_of_kind();
    void wake_all();
    void remember(std::weak_ptr<drive_thread> run);
    void end_retry();

    const std::shared_ptr<drive_share> share_;
    std::vector<std::weak_ptr<drive_thread>> started_;
    std::weak_ptr<stop_retry_thread> retry_;
};
