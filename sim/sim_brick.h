// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick: takes telegram bytes and gives the replies a real
// brick would, driving a model on a track between two walls. Thread-safe:
// one thread may serve while others set faults and look at the world.
#pragma once

#include "sim_exchange.h"
#include "sim_options.h"
#include "sim_snapshot.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class sim_brick {
public:
    using clock = std::chrono::steady_clock;
    using bytes = std::vector<std::uint8_t>;

    // Puts one reply on the line, under the brick's lock and in order: it
    // must not call the brick. Gives when the reply's last byte has left.
    using reply_sender = std::function<clock::time_point(const bytes& sent, clock::time_point made,
                                                         const sim_options& options)>;

    explicit sim_brick(sim_options options = {});

    // Feeds bytes as they come off the line; returns the reply bytes to send
    // back (possibly none). Telegrams may arrive split or several at once;
    // noise before a telegram is skipped. With a sender, each reply also goes
    // to it, which tells when it left; without, a reply leaves after the
    // reply delay and its wire time.
    bytes feed(const std::uint8_t* data, std::size_t count, const reply_sender& send = nullptr);
    // As feed, with the bytes arriving at now: the motors turn and a telegram
    // left unfinished goes stale by this time, not the steady clock's.
    bytes feed(const std::uint8_t* data, std::size_t count, clock::time_point now);
    // One whole telegram (length prefix included); the reply, or none.
    bytes handle(const bytes& telegram);

    // Every telegram received so far, in order, each with its length prefix.
    std::vector<bytes> transcript() const;
    void clear_transcript();
    // Called with each telegram as it is received, outside the brick's lock.
    void on_telegram(std::function<void(const bytes&)> observer);
    // Called with each telegram received and what went back for it, under the
    // brick's lock and in order: it must not block nor call the brick.
    void on_exchange(std::function<void(const sim_exchange&)> observer);

    // Settable while serving.
    void set_battery(int mv);
    void set_readings(int sensor_port, std::vector<int> readings);
    // The count the motor on that output port reports since its last relative reset.
    void set_block_tacho_count(int motor_port, int count);
    void set_busy_polls(int n);
    // How long a single measurement takes; 0: no time at all.
    void set_measure_ms(int ms);
    void set_silent(bool on);
    // The line loses every telegram while on, as a fade that drops rather than buffers.
    void set_deaf(bool on);
    void set_stay_busy(bool on);
    void set_reply_delay(int ms);
    void set_garbage(bool on);
    void set_cut_replies(int n);
    void set_silent_after(int n);
    // n < 0 turns the fault off, and a brick it had hung up hears again.
    void set_hangup_after(int n);
    void set_stray_bytes(int n);
    // Paces the line at baud (10 bits a byte); 0 makes it instant.
    void set_line_rate(int baud);
    // Turnaround, power saving and adapter timer of the link.
    void set_link(const sim_link& link);
    // Moves a wall to this many centimetres from the model as it stands now.
    void set_front_wall(double cm);
    void set_back_wall(double cm);
    sim_options options() const;
    int reply_delay_ms() const;
    int line_rate() const;
    sim_link link() const;

    // The world as the brick sees it now.
    int block_tacho_count();
    int motor_power(int port) const;
    double travel_cm();
    // Whole centimetres the sensor on that input port sees; -1 when none sits there.
    int distance_cm(int sensor_port);

    // When the brick began; fixed, so asking never takes the lock.
    clock::time_point started() const;
    // Fills the world's part of a snapshot (everything but the line) as it is now.
    void look(sim_snapshot& into);

    // True once the hang-up fault has fired.
    bool hung_up() const;
    // Telegrams received so far.
    int telegram_count() const;

private:
    struct impl;
    bytes feed_at(const std::uint8_t* data, std::size_t count, clock::time_point now, const reply_sender& send);
    // Runs f(impl&) under the brick's lock.
    template <class F>
    decltype(auto) locked(F&& f) const;
    std::shared_ptr<impl> d_;
};
