// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of single device operations over the link against the simulated
// brick on a pseudo-terminal: the battery query and the distance reading on a
// line paced at 19200 baud (the reading read by frame, and read to fixed
// counts as the plain read does), a reading and the motor position on an
// instant line.
#include "bench_row.h"
#include "gbench_medians.h"
#include "instant_peer.h"
#include "wire_floor.h"

#include "brick.h"
#include "drive_motor.h"
#include "serial_link.h"
#include "sim_server.h"
#include "ultrasonic_sensor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int repetitions = 15;
constexpr int position_iterations = 200;
constexpr int instant_reading_iterations = 20;
constexpr int paced_reading_iterations = 5;
constexpr double battery_pause_ms = 80;  // the settling pause after the reply
constexpr double gap_timeout_ms = 200;   // ends the short low-speed read reply read to its fixed count
constexpr double instant_reading_goal_ms = 2;
constexpr double paced_reading_goal = 1.2; // of the wire floor

// The get-output-state exchange: 5 bytes out, 27 back.
constexpr std::size_t position_request = 5;
constexpr std::size_t position_reply = 27;
const unsigned char position_telegram[position_request] = {0x03, 0x00, 0x00, 0x06, 0x00};

// The telegrams of one distance reading on Port 1.
const unsigned char single_measurement[] = {0x08, 0x00, 0x80, 0x0F, 0x00, 0x03, 0x00, 0x02, 0x41, 0x01};
const unsigned char ask_distance[] = {0x07, 0x00, 0x80, 0x0F, 0x00, 0x02, 0x01, 0x02, 0x42};
const unsigned char ls_status_telegram[] = {0x03, 0x00, 0x00, 0x0E, 0x00};
const unsigned char ls_read_telegram[] = {0x03, 0x00, 0x00, 0x10, 0x00};

sim_options unrecorded(int line_rate_baud = 0)
{
    sim_options options;
    options.keep_transcript = false; // thousands of telegrams, none looked at
    options.line_rate_baud = line_rate_baud;
    return options;
}

// The devices on a link to a simulated brick.
struct devices_on_sim {
    explicit devices_on_sim(int line_rate_baud) : sim(unrecorded(line_rate_baud)) {}

    sim_server sim;
    serial_link link;
    brick the_brick{&link};
    drive_motor motor{0, &link};
    ultrasonic_sensor sensor{0, &link};

    bool open()
    {
        if (sim.slave_path().empty() || !link.open(sim.slave_path().c_str()))
            return false;
        sensor.initialise();
        return true;
    }
};

// A brick on an instant line, one paced at the wire's rate, and a link to a
// peer that only answers, for the floor of an exchange.
struct test_stand {
    devices_on_sim instant{0};
    devices_on_sim paced{wire_baud};

    instant_peer peer{position_request, position_reply};
    serial_link peer_link;
    drive_motor motor_on_peer{0, &peer_link};
    // The simulated brick off the line: what it spends on a telegram itself.
    sim_brick unserved{unrecorded()};

    bool open()
    {
        return instant.open() && paced.open() && !peer.slave_path().empty()
            && peer_link.open(peer.slave_path().c_str());
    }
};

const unsigned char* fixed_count_exchange(serial_link& link, const unsigned char* telegram, int size, int count)
{
    link.discard_input();
    link.write(telegram, size);
    return link.read(count);
}

void poll_until_ready_fixed_count(serial_link& link)
{
    for (int polls = 0; polls < 100; ++polls) {
        const unsigned char status = fixed_count_exchange(link, ls_status_telegram, 5, 6)[4];
        if (status != 0x20 && status != 0xE0)
            return;
    }
}

// One distance reading with every reply read to its full count as the plain
// read does: the low-speed read reply is shorter than its count of 24, so that
// read ends on the gap timeout. What the frame-aware reading is weighed against.
int read_distance_fixed_count(serial_link& link)
{
    link.write(single_measurement, sizeof single_measurement);
    poll_until_ready_fixed_count(link);
    link.write(ask_distance, sizeof ask_distance);
    poll_until_ready_fixed_count(link);
    return fixed_count_exchange(link, ls_read_telegram, 5, 24)[6];
}

// The telegrams an operation on the devices sends, as an instant brick
// whose front sensor is already powered receives them.
template <class Operation>
std::vector<sim_brick::bytes> telegrams_of(Operation operation)
{
    sim_server sim;
    serial_link link;
    if (sim.slave_path().empty() || !link.open(sim.slave_path().c_str()))
        return {};
    brick the_brick(&link);
    ultrasonic_sensor sensor(0, &link);
    sensor.set_input_mode(0x0B);
    sensor.ls_status(); // once it is answered, the brick has taken every telegram before it
    sim.brick().clear_transcript();
    operation(the_brick, sensor);
    link.close();
    return sim.brick().transcript();
}

void add(const char* name, int iterations, std::function<void()> operation)
{
    benchmark::RegisterBenchmark(name, [operation](benchmark::State& state) {
        for (auto _ : state)
            operation();
    })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

void add_benchmarks(test_stand& s)
{
    add("battery_millivolts", 1, [&s] { benchmark::DoNotOptimize(s.paced.the_brick.battery_millivolts()); });
    add("read_distance", paced_reading_iterations,
        [&s] { benchmark::DoNotOptimize(s.paced.sensor.read_distance()); });
    add("read_distance_fixed_count", 1,
        [&s] { benchmark::DoNotOptimize(read_distance_fixed_count(s.paced.link)); });
    add("read_distance_instant", instant_reading_iterations,
        [&s] { benchmark::DoNotOptimize(s.instant.sensor.read_distance()); });
    add("position", position_iterations, [&s] { benchmark::DoNotOptimize(s.instant.motor.position()); });
    add("instant_exchange", position_iterations, [&s] {
        s.peer_link.write(position_telegram, sizeof position_telegram);
        benchmark::DoNotOptimize(s.peer_link.read_reply(position_reply));
    });
    add("instant_exchange_fixed_count", position_iterations, [&s] {
        s.peer_link.write(position_telegram, sizeof position_telegram);
        benchmark::DoNotOptimize(s.peer_link.read(position_reply));
    });
    // The program's own share: the device operation against the peer that only answers.
    add("position_on_instant_peer", position_iterations,
        [&s] { benchmark::DoNotOptimize(s.motor_on_peer.position()); });
    add("sim_handling", position_iterations,
        [&s] { benchmark::DoNotOptimize(s.unserved.feed(position_telegram, sizeof position_telegram)); });
}

// Repetitions of the families take turns, so a busy moment of the machine
// does not fall on one family alone.
void initialise_benchmark(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
}

std::string median_of(int iterations)
{
    std::string text = "median of " + std::to_string(repetitions);
    return iterations > 1 ? text + " runs of " + std::to_string(iterations) : text;
}

bench_row protocol_row(const std::string& figure, double measured_ms, double floor_ms, const std::string& basis)
{
    bench_row row;
    row.figure = figure;
    row.measured = measured_ms;
    row.unit = "ms";
    row.statistic = median_of(1);
    row.floor = floor_ms;
    row.floor_basis = basis;
    row.goal = 1.05;
    return row;
}

std::string on_the_wire(std::size_t bytes)
{
    return std::to_string(bytes) + " bytes moved both ways at " + std::to_string(wire_baud) + " baud, "
        + std::to_string(wire_bits_per_byte) + " bits a byte";
}

// On the brick paced at the wire's rate: the floor is the reading's bytes on
// the wire; beside it the same reading with every reply read to its fixed count.
std::vector<bench_row> paced_reading_rows(std::map<std::string, gbench_median>& medians, std::size_t bytes)
{
    const double frame_ms = medians["read_distance"].milliseconds;
    const double fixed_ms = medians["read_distance_fixed_count"].milliseconds;
    const double floor_ms = wire_ms(bytes);
    char ratio[160];
    std::snprintf(ratio, sizeof ratio, "read to fixed counts it took %.1f ms, %.2f times as long as read by frame",
                  fixed_ms, fixed_ms / frame_ms);

    bench_row by_frame =
        protocol_row("one read_distance() at 19200 baud", frame_ms, floor_ms, "wire floor: " + on_the_wire(bytes));
    by_frame.statistic = median_of(paced_reading_iterations);
    by_frame.goal = paced_reading_goal;
    by_frame.note = ratio;
    bench_row fixed = protocol_row("one read_distance() at 19200 baud, fixed-count reads", fixed_ms,
                                   floor_ms + gap_timeout_ms,
                                   "the wire floor and the 200 ms gap timeout of the low-speed read");
    fixed.note = ratio;
    return {by_frame, fixed};
}

bench_row instant_reading_row(std::map<std::string, gbench_median>& medians)
{
    bench_row row;
    row.figure = "one read_distance() on an instant line";
    row.measured = medians["read_distance_instant"].milliseconds;
    row.unit = "ms";
    row.statistic = median_of(instant_reading_iterations);
    row.floor_basis = "none: the brick answers at once";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = instant_reading_goal_ms;
    return row;
}

// In microseconds, which read better at this scale, with the split between the
// program and the simulated brick serving it.
bench_row position_row(std::map<std::string, gbench_median>& medians)
{
    const double on_peer_us = medians["position_on_instant_peer"].milliseconds * 1e3;
    const double floor_us = medians["instant_exchange"].milliseconds * 1e3;
    bench_row row = protocol_row("one position()", medians["position"].milliseconds * 1e3, floor_us,
                                 "the same 5-byte telegram and 27-byte reply, read by its frame, against a "
                                 "pty peer that answers at once (no protocol wait)");
    row.unit = "us";
    row.statistic = median_of(position_iterations);
    char shares[300];
    std::snprintf(shares, sizeof shares,
                  "position() against that peer: %.1f us (ratio %.2f), the rest is the simulated brick "
                  "serving the line; its handling of the telegram alone: %.1f us; the exchange read to its "
                  "fixed count instead of by frame: %.1f us",
                  on_peer_us, on_peer_us / floor_us, medians["sim_handling"].milliseconds * 1e3,
                  medians["instant_exchange_fixed_count"].milliseconds * 1e3);
    row.note = shares;
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    initialise_benchmark(argc, argv);

    test_stand stand;
    if (!stand.open()) {
        std::fprintf(stderr, "bench_brick: the simulated bricks or the instant peer could not be reached\n");
        return 1;
    }
    add_benchmarks(stand);
    auto medians = run_benchmarks_for_medians();
    for (const char* name : {"battery_millivolts", "read_distance", "read_distance_fixed_count",
                             "read_distance_instant", "position", "instant_exchange",
                             "instant_exchange_fixed_count", "position_on_instant_peer", "sim_handling"})
        if (medians[name].failed || medians[name].repetitions == 0) {
            std::fprintf(stderr, "bench_brick: %s did not run\n", name);
            return 1;
        }
    const std::size_t reading_bytes =
        wire_bytes(telegrams_of([](brick&, ultrasonic_sensor& sensor) { sensor.read_distance(); }));
    const std::size_t battery_bytes =
        wire_bytes(telegrams_of([](brick& the_brick, ultrasonic_sensor&) { the_brick.battery_millivolts(); }));
    if (reading_bytes == 0 || battery_bytes == 0) {
        std::fprintf(stderr, "bench_brick: the bytes of an exchange could not be counted\n");
        return 1;
    }

    std::vector<bench_row> rows = {
        protocol_row("one battery_millivolts() at 19200 baud", medians["battery_millivolts"].milliseconds,
                     battery_pause_ms + wire_ms(battery_bytes),
                     "80 ms pause and the wire time of " + on_the_wire(battery_bytes)),
    };
    for (const bench_row& row : paced_reading_rows(medians, reading_bytes))
        rows.push_back(row);
    rows.push_back(instant_reading_row(medians));
    rows.push_back(position_row(medians));
    return write_rows(rows_path, rows) ? 0 : 1;
}
