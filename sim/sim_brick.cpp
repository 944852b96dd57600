// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's side of the link: framing, the transcript, the faults, and the
// world that answers each command; one lock keeps it all consistent.
#include "sim_brick.h"

#include "frame_splitter.h"
#include "sim_codes.h"
#include "sim_faults.h"
#include "sim_world.h"
#include "telegram_meaning.h"
#include "wire_time.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <random>

using namespace sim_codes;

// Takes telegram bytes, runs each command in the simulated world and gives back the reply as the
// chosen faults leave it. Bytes enter through feed_at, which cuts them into telegrams with the
// splitter, or a whole telegram enters through handle; both lead to answer, which counts it, runs
// it, shapes the reply and calls record. Both hold the one mutex while answer and its helpers
// work, and setters and getters reach the same state through locked. The mutex is not recursive,
// so the sender and the exchange observer, called inside it, would deadlock by calling back, while
// the telegram observer runs after it is released.
struct sim_brick::impl {
    // Members are built in declaration order, so options is filled before world and rng read it; o
    // has been moved from by then.
    explicit impl(sim_options o) : options(std::move(o)), world(options), rng(options.seed) {}

    // The reply bytes for one whole telegram; none when it wants none.
    bytes answer(const bytes& telegram, clock::time_point now, const reply_sender& send);
    // When a reply made now leaves, as sent says or else after the delay and its wire time.
    clock::time_point leaves(const bytes& sent, clock::time_point now, const reply_sender& send) const;
    // Tells the exchange observer and keeps the readings that went out whole.
    void record(const bytes& telegram, const bytes& reply, const bytes& sent, bool muted, clock::time_point now,
                clock::time_point replied);
    // Compares against the running total: with hangup_after 3 it turns true once the third
    // telegram is counted, with 0 before the first.
    bool hangup_due() const
    {
        return options.hangup_after >= 0 && telegram_count >= options.hangup_after;
    }

    mutable std::mutex mutex;
    sim_options options;
    sim_world world;
    frame_splitter splitter;
    std::mt19937 rng;
    std::vector<bytes> transcript;
    std::function<void(const bytes&)> observer;
    std::function<void(const sim_exchange&)> exchange_observer;
    std::array<sim_snapshot::reading, sim_world::input_ports> last_readings{};
    const clock::time_point started = clock::now();
    int telegram_count = 0;
    bool hung_up = false;
};

sim_brick::bytes sim_brick::impl::answer(const bytes& telegram, clock::time_point now, const reply_sender& send)
{
    // Kind and command sit at offsets 2 and 3, behind the two-byte length prefix, so four bytes
    // are the least that can be read. Telegrams turned away here are neither counted nor kept in
    // the transcript.
    if (hung_up || telegram.size() < 4)
        return {};
    // Counted before the fault checks, which take 1 as the first number: with silent_after 2,
    // telegrams 1 and 2 are answered and 3 is muted.
    ++telegram_count;
    if (options.keep_transcript)
        transcript.push_back(telegram);
    const std::uint8_t kind = telegram[2];
    const std::uint8_t command = telegram[3];
    const bytes params(telegram.begin() + 4, telegram.end());
    // The brick knows direct commands only; anything else is an unknown command.
    const sim_world::answer a = (kind & ~no_reply_bit) == kind_direct_reply
        ? world.run(command, params, now)
        : sim_world::answer{status_unknown_command, {}};
    // Set after the command has run, so the telegram that reaches the limit is still carried out
    // and answered; the next one is turned away at the top.
    if (hangup_due())
        hung_up = true;
    // Leaves before the fault code, so a telegram wanting no reply draws nothing from rng and
    // later random bytes stay the same.
    if (kind & no_reply_bit) {
        record(telegram, {}, {}, false, now, now);
        return {};
    }
    const bytes made = reply(command, a.status, a.data);
    const bool muted = !sim_faults::answers(options, telegram_count);
    const bytes sent = muted ? bytes{} : sim_faults::shape_reply(made, options, rng);
    // With nothing to send, whether muted or cut to zero bytes, the sender is not called and the
    // reply time is the arrival time. Otherwise the sender has run before the exchange observer
    // hears of it.
    record(telegram, made, sent, muted, now, sent.empty() ? now : leaves(sent, now, send));
    return sent;
}

sim_brick::clock::time_point sim_brick::impl::leaves(const bytes& sent, clock::time_point now,
                                                     const reply_sender& send) const
{
    // A sender's own time replaces the sum below. Without one nothing waits here: 12 bytes at 1200
    // baud are 120 bits or 100 ms, so a 50 ms delay gives now + 150 ms.
    if (send)
        return send(sent, now, options);
    return now + std::chrono::milliseconds(options.reply_delay_ms)
        + std::chrono::duration_cast<clock::duration>(wire_time::of(sent.size(), options.line_rate_baud));
}

void sim_brick::impl::record(const bytes& telegram, const bytes& reply, const bytes& sent, bool muted,
                             clock::time_point now, clock::time_point replied)
{
    sim_exchange e;
    e.number = static_cast<std::uint64_t>(telegram_count);
    e.received = now;
    e.replied = replied;
    // The exchange holds spans over the caller's vectors, not copies, so an observer that keeps
    // the bytes must copy them before it returns.
    e.telegram = telegram;
    e.reply = reply;
    e.sent = sent;
    e.sent_count = sent.size();
    e.muted = muted;
    e.garbage = options.garbage && !sent.empty();
    // Needs the exchange filled in first, as the reading is worked out from it. The port check
    // guards the array index, and the reading is stamped with the telegram's arrival, not the
    // reply's departure.
    if (const auto r = telegram_meaning::reading_given(e); r && r->input_port < sim_world::input_ports)
        last_readings[r->input_port] = {r->cm, now};
    if (exchange_observer)
        exchange_observer(e);
}

sim_brick::sim_brick(sim_options options) : d_(std::make_shared<impl>(std::move(options)))
{
    // A hangup_after of 0 is already due at a count of 0, so such a brick starts hung up.
    d_->hung_up = d_->hangup_due();
}

sim_brick::bytes sim_brick::feed(const std::uint8_t* data, std::size_t count, const reply_sender& send)
{
    return feed_at(data, count, clock::now(), send);
}

sim_brick::bytes sim_brick::feed(const std::uint8_t* data, std::size_t count, clock::time_point now)
{
    return feed_at(data, count, now, nullptr);
}

sim_brick::bytes sim_brick::feed_at(const std::uint8_t* data, std::size_t count, clock::time_point now,
                                    const reply_sender& send)
{
    bytes replies;
    std::vector<bytes> received;
    std::function<void(const bytes&)> observer;
    {
        std::lock_guard lock(d_->mutex);
        // The splitter outlives the call, so the start of a telegram can wait here for the rest in
        // a later feed.
        d_->splitter.push(data, count, now);
        while (auto telegram = d_->splitter.next()) {
            if (d_->hung_up)
                break;
            // Goes on taking telegrams out, so those lost while deaf do not turn up once it is
            // switched off. They are not counted, recorded or shown to an observer.
            if (d_->options.deaf)
                continue;
            const bytes reply = d_->answer(*telegram, now, send);
            replies.insert(replies.end(), reply.begin(), reply.end());
            received.push_back(std::move(*telegram));
        }
        // Copied under the lock so another thread can replace the observer while this copy is
        // being called.
        observer = d_->observer;
    }
    if (observer)
        for (const bytes& telegram : received)
            observer(telegram);
    return replies;
}

sim_brick::bytes sim_brick::handle(const bytes& telegram)
{
    bytes reply;
    bool received = false;
    std::function<void(const bytes&)> observer;
    {
        std::lock_guard lock(d_->mutex);
        const int before = d_->telegram_count;
        reply = d_->answer(telegram, clock::now(), nullptr);
        // An empty reply does not tell whether the telegram was taken, since muted and no-reply
        // ones give none either; a changed count does.
        received = d_->telegram_count != before;
        observer = d_->observer;
    }
    if (observer && received)
        observer(telegram);
    return reply;
}

template <class F>
decltype(auto) sim_brick::locked(F&& f) const
{
    std::lock_guard lock(d_->mutex);
    // The result is built before the lock is released, so f should return a value; a reference
    // into impl would be used unguarded.
    return f(*d_);
}

std::vector<sim_brick::bytes> sim_brick::transcript() const
{
    return locked([](impl& d) { return d.transcript; });
}

void sim_brick::clear_transcript()
{
    // The telegram count stays, so faults that go by it are not restarted.
    locked([](impl& d) { d.transcript.clear(); });
}

void sim_brick::on_telegram(std::function<void(const bytes&)> observer)
{
    locked([&](impl& d) { d.observer = std::move(observer); });
}

void sim_brick::on_exchange(std::function<void(const sim_exchange&)> observer)
{
    locked([&](impl& d) { d.exchange_observer = std::move(observer); });
}

void sim_brick::set_battery(int mv)
{
    locked([&](impl& d) { d.options.battery_mv = mv; });
}

void sim_brick::set_readings(int sensor_port, std::vector<int> readings)
{
    locked([&](impl& d) { d.world.set_readings(sensor_port, std::move(readings)); });
}

void sim_brick::set_block_tacho_count(int motor_port, int count)
{
    // The clock is read inside the lock, so time spent waiting for it does not make the motor's
    // time stale.
    locked([&](impl& d) { d.world.set_block_tacho_count(motor_port, count, clock::now()); });
}

void sim_brick::set_busy_polls(int n)
{
    locked([&](impl& d) { d.options.busy_polls = n; });
}

void sim_brick::set_measure_ms(int ms)
{
    locked([&](impl& d) { d.options.measure_ms = std::max(ms, 0); });
}

void sim_brick::set_silent(bool on)
{
    locked([&](impl& d) { d.options.silent = on; });
}

void sim_brick::set_deaf(bool on)
{
    locked([&](impl& d) { d.options.deaf = on; });
}

void sim_brick::set_stay_busy(bool on)
{
    locked([&](impl& d) { d.options.stay_busy = on; });
}

void sim_brick::set_reply_delay(int ms)
{
    locked([&](impl& d) { d.options.reply_delay_ms = ms; });
}

void sim_brick::set_garbage(bool on)
{
    locked([&](impl& d) { d.options.garbage = on; });
}

void sim_brick::set_cut_replies(int n)
{
    locked([&](impl& d) { d.options.cut_replies_to = n; });
}

void sim_brick::set_silent_after(int n)
{
    // Counts from the brick's start, not from this call: after 5 telegrams, 7 allows two more
    // replies and 5 mutes the next.
    locked([&](impl& d) { d.options.silent_after = n; });
}

void sim_brick::set_hangup_after(int n)
{
    locked([&](impl& d) {
        d.options.hangup_after = n;
        // Worked out afresh both ways: after 5 telegrams, 5 hangs up at once, while 8 or -1 brings
        // a hung-up brick back.
        d.hung_up = d.hangup_due();
    });
}

void sim_brick::set_stray_bytes(int n)
{
    locked([&](impl& d) { d.options.stray_bytes = n; });
}

void sim_brick::set_line_rate(int baud)
{
    locked([&](impl& d) { d.options.line_rate_baud = wire_time::usable(baud); });
}

void sim_brick::set_front_wall(double cm)
{
    // The wall is kept as a place on the track, measured from the start: with the model at 30, a
    // distance of 20 stores 50. Negative distances count as 0.
    locked([&](impl& d) { d.options.front_wall_cm = d.world.travel_cm(clock::now()) + std::max(cm, 0.0); });
}

void sim_brick::set_back_wall(double cm)
{
    // Kept as the distance behind the start, hence the opposite sign: with the model at 30, a
    // distance of 20 stores -10, which puts the wall at 10.
    locked([&](impl& d) { d.options.back_wall_cm = std::max(cm, 0.0) - d.world.travel_cm(clock::now()); });
}

sim_options sim_brick::options() const
{
    return locked([](impl& d) { return d.options; });
}

int sim_brick::reply_delay_ms() const
{
    return locked([](impl& d) { return d.options.reply_delay_ms; });
}

int sim_brick::line_rate() const
{
    return locked([](impl& d) { return d.options.line_rate_baud; });
}

void sim_brick::set_link(const sim_link& link)
{
    locked([&](impl& d) { d.options.link = link; });
}

sim_link sim_brick::link() const
{
    return locked([](impl& d) { return d.options.link; });
}

int sim_brick::block_tacho_count()
{
    return locked([](impl& d) { return d.world.block_tacho_count(clock::now()); });
}

int sim_brick::motor_power(int port) const
{
    return locked([&](impl& d) { return d.world.motor_power(port); });
}

double sim_brick::travel_cm()
{
    return locked([](impl& d) { return d.world.travel_cm(clock::now()); });
}

int sim_brick::distance_cm(int sensor_port)
{
    return locked([&](impl& d) { return d.world.distance_cm(sensor_port, clock::now()); });
}

sim_brick::clock::time_point sim_brick::started() const
{
    return d_->started;
}

void sim_brick::look(sim_snapshot& into)
{
    locked([&](impl& d) {
        // One time for all the queries, under one lock, so position, distances and motor state
        // describe the same moment.
        const auto now = clock::now();
        const sim_options& o = d.options;
        into.taken = now;
        into.model_at_cm = d.world.travel_cm(now);
        into.front_wall_at_cm = o.front_wall_cm;
        // Turned into a track position: a back wall 80 behind the start stands at -80.
        into.back_wall_at_cm = -o.back_wall_cm;
        into.front_distance_cm = d.world.distance_cm(o.front_sensor_port, now);
        into.back_distance_cm = d.world.distance_cm(o.back_sensor_port, now);
        // The sensor ports come from the options and may lie outside the array; such a port gives
        // a default reading.
        const auto reading_on = [&](int port) {
            return port >= 0 && port < sim_world::input_ports ? d.last_readings[port] : sim_snapshot::reading{};
        };
        into.front_reading = reading_on(o.front_sensor_port);
        into.back_reading = reading_on(o.back_sensor_port);
        into.motor = d.world.drive_motor_state(now);
        into.motor_degrees = d.world.drive_motor_degrees(now);
        const sim_world::contact c = d.world.drive_contact(now);
        into.wall_touched = c.wall;
        into.stalled = c.stalled;
        into.collisions = c.collisions;
        into.options = o;
        into.telegrams = static_cast<std::uint64_t>(d.telegram_count);
    });
}

bool sim_brick::hung_up() const
{
    return locked([](impl& d) { return d.hung_up; });
}

int sim_brick::telegram_count() const
{
    return locked([](impl& d) { return d.telegram_count; });
}
