// SPDX-License-Identifier: GPL-3.0-or-later
// A drive run as the link worker holds it, and what the window shares with
// its runs. The link worker holds each run and frees it when its stop is out;
// the window only keeps weak references.
#pragma once

#include "link_worker.h"
#include "owed_stops.h"
#include "reading_report.h"
#include "shown_readouts.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class memo;
class reading_log;
class ultrasonic_sensor;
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

// A drive run as the link worker holds it: what it needs travels with it
// (the power and direction it drives with, the facing sensor and its memo,
// the connection it belongs to); it reads, starts the motor and stops it on
// the worker's thread, pass after pass, and hands every change to the window.
class drive_thread : public link_intent {
public:
    drive_thread(const drive_thread&) = delete;
    drive_thread& operator=(const drive_thread&) = delete;

    // Hands the run to the link worker, which holds the only strong reference.
    static void start(std::shared_ptr<drive_thread> run);
    // Asks the run to end: its stop comes next, before any click or pass. Never waits.
    void terminate() { ask_to_end(); }
    bool terminated() const { return end_asked(); }
    // An idle run looks again at what it has to show.
    void wake();
    // The output port whose motor the run started; -1 before it did.
    int driven_port() const { return driven_port_; }

    // Waits up to timeout for every run of the process to end; false if some still work.
    static bool wait_for_all(std::chrono::milliseconds timeout);
    // What the program's end gives its runs, asked to end as the window
    // closed, to write their stops. A run asked to end cuts its wait for a
    // reply short and writes its stop at once; this bounds one stuck past that.
    static constexpr std::chrono::milliseconds stop_grace = link_worker::stop_grace;

    // What a run drives with, fixed when it is started.
    struct intent {
        int power = 0;                       // percent, signed by the direction
        ultrasonic_sensor* sensor = nullptr; // the one facing the direction of travel
        memo* display = nullptr;             // where that sensor's distance is shown
    };

protected:
    drive_thread(std::shared_ptr<drive_share> share, intent asked);

    link_worker::policy pass_policy() const override;
    // The run's end: its stop, once it started the motor.
    void finish(serial_link& link) override;
    // The run's last pass sent its stop already.
    virtual bool stop_already_out() const { return false; }

    drive_share& share() { return *share_; }

    // Starts the motor unless the run was asked to end meanwhile: the motor
    // never turns after its intent ended. False then, with nothing to stop.
    // The start is reported, with the limit of a sonar-limited run.
    bool start_motor(std::optional<double> limit_cm = std::nullopt);
    // Stops the motor the run started, on the port it started it on. A stop
    // that fails, or finds its line hung up, is owed to the next connection.
    // On a line Disconnect closed, Disconnect has sent it.
    void stop_motor();
    bool motor_started() const { return driven_port_ >= 0; }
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
    // Reads the facing sensor and stores last_distance = reading x unit_factor.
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
    // Shows a reading the sensor gave in the facing sensor's memo, as text.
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
    distance_reading scaled_distance(std::optional<int> centimetres);
    void report(reading_report r);

    const std::shared_ptr<drive_share> share_;
    const intent asked_;
    const std::uint64_t connection_;
    std::atomic<int> driven_port_{-1};
};
