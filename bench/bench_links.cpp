// SPDX-License-Identifier: GPL-3.0-or-later
// The link figures over each preset of the simulated brick (wire, bluetooth,
// usb), at the device level on a pseudo-terminal: a connect's exchanges after
// a quiet line, one reading, and a run's cycle with the length live, with its
// output-state query riding behind the reading and without, each beside its
// floor: the same telegrams from a PC that adds no time, over the preset's
// line, turnaround, adapter timer and measuring time (link_floor.h).
// Usage: bench_links [--latency-timer MS] [--rows=PATH]
#include "bench_row.h"
#include "sample_stats.h"
#include "link_floor.h"
#include "wire_floor.h"

#include "brick.h"
#include "drive_motor.h"
#include "link_presets.h"
#include "serial_link.h"
#include "sim_server.h"
#include "speaker.h"
#include "ultrasonic_sensor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

constexpr int connects = 5;
constexpr int readings = 20;
constexpr int cycles = 30;
constexpr double cycle_goal = 1.1; // of the floor
constexpr double connect_goal_ms = 2000;
constexpr auto quiet = std::chrono::milliseconds(1300);

double time_ms(const std::function<void()>& f)
{
    const auto start = steady::now();
    f();
    return ms_between(start, steady::now());
}

// before runs ahead of each sample, untimed.
std::vector<double> samples(int n, const std::function<void()>& f, const std::function<void()>& before = {})
{
    std::vector<double> s;
    for (int i = 0; i < n; ++i) {
        if (before)
            before();
        s.push_back(time_ms(f));
    }
    return s;
}

struct stand {
    explicit stand(const sim_options& options) : sim(options)
    {
        opened = !sim.slave_path().empty() && link.open(sim.slave_path().c_str()) == 1;
        front.rebind(0, &link);
        back.rebind(1, &link);
    }
    ~stand() { link.close(); }

    // The brick's exchanges of a connect: battery, both sensors' initialise, the beep.
    void connect_exchanges()
    {
        exchange_policy policy = exchange_policy::silent_ends_it();
        const serial_link::following give_up(link, policy);
        the_brick.battery_millivolts();
        back.initialise();
        front.initialise();
        the_speaker.beep(300);
    }
    void cycle_riding()
    {
        int centimetres = 0;
        front.fetch_distance(centimetres, {[this] { motor.ask_output_state_behind(); },
                                           [this](std::optional<int>) { motor.take_position(); }});
    }
    void cycle_in_turn()
    {
        front.read_distance();
        motor.position();
    }

    sim_server sim;
    serial_link link;
    brick the_brick{&link};
    speaker the_speaker{&link};
    drive_motor motor{0, &link};
    ultrasonic_sensor front;
    ultrasonic_sensor back;
    bool opened = false;
};

// The telegrams an operation sends, on a line whose sensor measures at once,
// and those that set the sensor up before it (the floor's brick needs them too).
struct series {
    std::vector<sim_brick::bytes> set_up;
    std::vector<sim_brick::bytes> telegrams;
};

series series_of(const std::function<void(stand&)>& operation)
{
    stand s(sim_options{});
    s.front.set_input_mode(0x0B);
    s.front.ls_status();
    series out{s.sim.brick().transcript(), {}};
    s.sim.brick().clear_transcript();
    operation(s);
    s.link.close();
    out.telegrams = s.sim.brick().transcript();
    return out;
}

bench_row row(const std::string& figure, const std::vector<double>& s, std::optional<double> floor,
              const std::string& basis, double goal)
{
    bench_row r;
    r.figure = figure;
    r.measured = median(s);
    r.unit = "ms";
    r.statistic = "median of " + std::to_string(s.size());
    r.floor = floor;
    r.floor_basis = basis;
    r.kind = floor ? bench_row::goal_kind::ratio_at_most : bench_row::goal_kind::value_below;
    r.goal = goal;
    return r;
}

// What the floors of a reading and of a cycle are played from: the same telegrams over every link.
struct floor_series {
    series reading = series_of([](stand& t) { t.front.read_distance(); });
    series riding = series_of([](stand& t) { t.cycle_riding(); });
    series in_turn = series_of([](stand& t) { t.cycle_in_turn(); });
};

// What the link adds beside the bytes, as the floor counts it.
std::string link_terms(const sim_options& o)
{
    std::string t;
    if (o.link.turnaround_ms > 0)
        t += ", " + std::to_string(o.link.turnaround_ms) + " ms turnaround a reply (its mean)";
    if (o.link.latency_timer_ms > 0)
        t += ", replies passed on at the adapter's " + std::to_string(o.link.latency_timer_ms) + " ms ticks";
    t += o.measure_ms > 0 ? ", " + std::to_string(o.measure_ms) + " ms to measure" : ", the sensor instant";
    return t;
}

std::string ms_text(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

// The floor of a series over this link, and what it counts.
struct floor_and_basis {
    double ms;
    std::string basis;
};

floor_and_basis floor_over(const series& s, std::size_t riding, const sim_options& o)
{
    const link_floor f = floor_of({s.telegrams, riding, false}, s.set_up, o);
    std::string basis = "the same telegrams from a PC that adds no time: " + std::to_string(wire_bytes(s.telegrams))
        + " bytes at " + std::to_string(o.line_rate_baud) + " baud" + link_terms(o) + "; "
        + std::to_string(f.status_polls) + " status polls, ";
    if (f.busy_polls == 0)
        return {f.ms, basis + "none answered busy"};
    const link_floor held_back = floor_of({s.telegrams, riding, true}, s.set_up, o);
    basis += std::to_string(f.busy_polls) + " answered busy while the sensor measures; with the first poll held back"
        + " until the measurement is done: " + ms_text(held_back.ms);
    return {f.ms, basis};
}

std::vector<bench_row> rows_for(const link_preset& preset, int latency_timer_ms, const floor_series& floors)
{
    sim_options options;
    options.keep_transcript = false;
    options.front_readings = {80};
    apply_link_preset(preset, options);
    std::string name = preset.name;
    if (latency_timer_ms >= 0) {
        options.link.latency_timer_ms = latency_timer_ms;
        name += ", latency timer " + std::to_string(latency_timer_ms) + " ms";
    }
    stand s(options);
    if (!s.opened)
        return {};

    const std::vector<double> connect =
        samples(connects, [&] { s.connect_exchanges(); }, [] { std::this_thread::sleep_for(quiet); });
    s.front.set_input_mode(0x0B);
    const std::vector<double> reading = samples(readings, [&] { s.front.read_distance(); });
    const std::vector<double> riding = samples(cycles, [&] { s.cycle_riding(); });
    const std::vector<double> in_turn = samples(cycles, [&] { s.cycle_in_turn(); });

    const floor_and_basis reading_floor = floor_over(floors.reading, 0, options);
    const floor_and_basis riding_floor = floor_over(floors.riding, 1, options);
    const floor_and_basis in_turn_floor = floor_over(floors.in_turn, 0, options);
    return {
        // No floor: held to the two seconds a connect after a quiet line may take.
        row(name + ": connect's exchanges after 1.3 s quiet", connect, std::nullopt,
            "none: the goal is absolute", connect_goal_ms),
        row(name + ": one reading", reading, reading_floor.ms, reading_floor.basis, cycle_goal),
        row(name + ": run cycle, length query riding behind the read", riding, riding_floor.ms, riding_floor.basis,
            cycle_goal),
        row(name + ": run cycle, length query after the read", in_turn, in_turn_floor.ms, in_turn_floor.basis,
            cycle_goal),
    };
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    int latency_timer_ms = -1;
    if (argc == 3 && std::strcmp(argv[1], "--latency-timer") == 0)
        latency_timer_ms = std::atoi(argv[2]);
    const floor_series floors;
    std::vector<bench_row> all;
    for (const link_preset& preset : link_presets()) {
        if (latency_timer_ms >= 0 && preset.link.latency_timer_ms == 0)
            continue;
        const std::vector<bench_row> rows = rows_for(preset, latency_timer_ms, floors);
        if (rows.empty()) {
            std::fprintf(stderr, "bench_links: the simulated brick could not be reached\n");
            return 1;
        }
        for (const bench_row& r : rows)
            std::printf("%-75s %8.2f ms  floor %s\n", r.figure.c_str(), r.measured,
                        r.floor ? std::to_string(*r.floor).c_str() : "-");
        all.insert(all.end(), rows.begin(), rows.end());
    }
    return write_rows(rows_path, all) ? 0 : 1;
}
