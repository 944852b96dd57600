// SPDX-License-Identifier: GPL-3.0-or-later
// The safety rules random play checks after every step, from the simulated
// world (the motor's power as the brick was told it, the telegrams it got)
// rather than from the window:
//  a. The motor turns only while the operator's intent holds (a drive button
//     held by a mouse button or a key, or a sonar-limited run not yet ended); within a second after the
//     intent ends its power is 0; while the line is down, it is 0 by the end
//     of the next connect that finds a brick.
//  b. A run never starts the motor after it was ended, nor a sonar-limited run
//     while the facing distance is at or below the limit.
//  c. The UI thread answers within a second at every step.
//  d. The controls match the state: remote controls locked while
//     disconnected, the run lock while a sonar-limited run works.
//  e. Every telegram the brick gets is well formed and in an allowed order.
//  f. (resources_left, around a whole sequence) no thread nor file descriptor
//     is left over.
//  g. A sonar-limited run ends by itself only at a reading at or below its
//     limit in the unit of that reading (a unit and limit the window held
//     between steps), unless Stop, a fault, a connect or disconnect, or the
//     exit came while it ran.
//  h. Once the program has ended (the window closed, by Exit, its close or a
//     signal that asks the program to end, then every run ended
//     within the grace main gives them), the motor stands: the brick's last
//     motor telegram on each port is a stop, or it got no start, unless the
//     line is down.
#pragma once

#include "play_steps.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QEvent;
class QKeyEvent;
class bitmap_button;
class sonar_thread;
class window_fixture;

class safety_rules {
public:
    using clock = std::chrono::steady_clock;

    explicit safety_rules(window_fixture& fixture);
    ~safety_rules();
    safety_rules(const safety_rules&) = delete;
    safety_rules& operator=(const safety_rules&) = delete;

    // Around each step: what the step changes that is not the operator's
    // input (the brick's faults, the line), then the checks once the window
    // has read the step's input.
    void before(const play_step& step);
    void after();
    // The operator's intent as each piece of input reaches a control (or the
    // window's activation and its close), before the window's own filters;
    // play_application shows it every event.
    void landed(QObject* receiver, QEvent* event);
    // Once the window has closed: the program ends with the motor standing,
    // and it stops within its grace unless the line is down.
    void after_close();

    const std::vector<std::string>& violations() const { return violations_; }
    int checks() const { return checks_; }
    int motor_starts() const { return motor_starts_; }

private:
    struct span {
        clock::time_point begin;
        std::optional<clock::time_point> end;
        clock::duration grace;
    };
    struct telegram_seen {
        clock::time_point at;
        std::vector<std::uint8_t> bytes;
    };

    void violate(char rule, const std::string& what);
    void open_free_intent();
    void end_free_intent(clock::time_point at);
    void end_sonar_intent(clock::time_point at, clock::duration grace);
    void end_every_intent(clock::time_point at, clock::duration grace);
    void press(const std::string& value, clock::time_point at);
    void key_press(const QKeyEvent& key, clock::time_point at);
    void key_release(const QKeyEvent& key, clock::time_point at);
    void end_key_hold(clock::time_point at);
    void let_go(const bitmap_button* drive, Qt::MouseButton button);
    void connect_clicked(clock::time_point at);
    void button_clicked(QObject* receiver, clock::time_point at);
    void look_at_new_telegrams();
    bool left_over(const telegram_seen& seen) const;
    void check_motor(clock::time_point now);
    void trace_intents_and_telegrams(clock::time_point from);
    void check_answering();
    void check_controls();
    void check_sonar_limit(clock::time_point now);
    void note_run_settings();
    void check_sonar_end();
    void check_program_end();
    clock::duration link_grace() const;
    clock::duration telegram_in_flight() const;

    window_fixture& fixture_;
    std::vector<std::string> violations_;
    int checks_ = 0;
    int motor_starts_ = 0;

    // The operator's intent over time.
    std::vector<span> intents_;
    int free_intent_ = -1;
    int sonar_intent_ = -1;
    int sonar_sensor_port_ = -1;
    // Rule g: the (limit, factor) pairs the window held while the sonar-limited
    // run worked, and whether something other than its limit may end it.
    std::vector<std::pair<int, float>> sonar_settings_;
    bool sonar_end_excused_ = false;
    // The window's run reference at the press, so a run it started is told apart
    // from a press that started none (a limit of 0 after all, a press dropped).
    std::weak_ptr<sonar_thread> sonar_before_press_;
    bool sonar_run_started_ = false;
    // Faults now on that spoil readings: mute, cut, noise, busy-forever, garbage, the line down.
    std::set<std::string> spoiling_faults_on_;
    unsigned held_fwd_ = 0;
    unsigned held_rev_ = 0;
    // The key that holds a drive button down (Qt's key code), 0 for none; the
    // last key released and when, as the window tells a repeat from a press.
    int held_key_ = 0;
    int released_key_ = 0;
    std::uint64_t released_at_ = 0;
    // From a hang-up to the end of the next connect that finds a brick.
    std::vector<span> line_down_;

    // Every telegram the brick received, as its observer saw it.
    std::mutex telegrams_mutex_;
    std::vector<telegram_seen> telegrams_;
    std::size_t telegrams_looked_at_ = 0;
    // Order within one connection.
    bool battery_asked_ = false;
    unsigned ls_written_ = 0;
    unsigned fetch_written_ = 0;
    std::optional<clock::time_point> quiet_from_;
    std::size_t connect_first_telegram_ = 0;
    bool connecting_ = false;
    std::optional<clock::time_point> connecting_started_;
    clock::time_point step_start_{};

    // Rule c: a thread posts to the UI thread and notes how late each post is handled.
    QObject receiver_;
    std::atomic<bool> pinging_{true};
    std::atomic<std::int64_t> longest_answer_ms_{0};
    std::thread pinger_;
};

// A click's exchanges are under way: the window shows the busy cursor and
// drops the operator's input, and its controls are between two states.
bool click_running();

// Threads and open file descriptors of the process, and its resident memory
// once the allocator has given back what it holds freed.
struct process_resources {
    int threads = 0;
    int descriptors = 0;
    // What each descriptor leads to, as "7 -> socket:[1234]".
    std::set<std::string> descriptor_targets;
    long resident_kib = 0;
    static process_resources now();
};
