// Benchmarks of single device operations over the link against the simulated
// brick on a pseudo-terminal: battery query, distance reading (read by frame,
// and read to fixed counts as the plain read does), motor position.
#include "bench_row.h"
#include "gbench_medians.h"
#include "instant_peer.h"

#include "brick.h"
#include "drive_motor.h"
#include "serial_link.h"
#include "sim_server.h"
#include "ultrasonic_sensor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int repetitions = 15;
constexpr int position_iterations = 200;
constexpr int distance_iterations = 20;
constexpr double battery_floor_ms = 80;     // the settling pause; an instant brick answers at once
constexpr double fixed_count_floor_ms = 200; // gap timeout of the short low-speed read reply
constexpr double instant_reading_goal_ms = 2;
constexpr double wire_baud = 19200;
constexpr double wire_bits_per_byte = 10; // start, 8 data, stop

// The get-output-state exchange: 5 bytes out, 27 back.
constexpr std::size_t position_request = 5;
constexpr std::size_t position_reply = 27;
const unsigned char position_telegram[position_request] = {0x03, 0x00, 0x00, 0x06, 0x00};

// The telegrams of one distance reading on Port 1.
const unsigned char single_measurement[] = {0x08, 0x00, 0x80, 0x0F, 0x00, 0x03, 0x00, 0x02, 0x41, 0x01};
const unsigned char ask_distance[] = {0x07, 0x00, 0x80, 0x0F, 0x00, 0x02, 0x01, 0x02, 0x42};
const unsigned char ls_status_telegram[] = {0x03, 0x00, 0x00, 0x0E, 0x00};
const unsigned char ls_read_telegram[] = {0x03, 0x00, 0x00, 0x10, 0x00};

sim_options unrecorded()
{
    sim_options options;
    options.keep_transcript = false; // thousands of telegrams, none looked at
    return options;
}

// The devices on a link to the simulated brick, and a link to a peer that
// only answers, for the floor of an exchange.
struct test_stand {
    sim_server sim{unrecorded()};
    serial_link link;
    brick the_brick{&link};
    drive_motor motor{0, &link};
    ultrasonic_sensor sensor{0, &link};

    instant_peer peer{position_request, position_reply};
    serial_link peer_link;
    drive_motor motor_on_peer{0, &peer_link};
    // The simulated brick off the line: what it spends on a telegram itself.
    sim_brick unserved{unrecorded()};

    bool open()
    {
        if (sim.slave_path().empty() || peer.slave_path().empty() || !link.open(sim.slave_path().c_str())
            || !peer_link.open(peer.slave_path().c_str()))
            return false;
        sensor.initialise();
        return true;
    }
};

const unsigned char* fixed_count_exchange(serial_link& link, const unsigned char* telegram, int size, int count)
{
    std::lock_guard guard(link.lock());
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
    std::lock_guard guard(link.lock());
    return fixed_count_exchange(link, ls_read_telegram, 5, 24)[6];
}

// The bytes one read_distance() puts on the line both ways, counted from the
// telegrams the simulated brick received and the replies it gives to them.
std::size_t wire_bytes_of_a_reading()
{
    sim_server sim;
    serial_link link;
    if (sim.slave_path().empty() || !link.open(sim.slave_path().c_str()))
        return 0;
    ultrasonic_sensor sensor(0, &link);
    sensor.set_input_mode(0x0B);
    sensor.ls_status(); // once it is answered, the brick has taken every telegram before it
    sim.brick().clear_transcript();
    sensor.read_distance();
    link.close();
    sim_brick replier(unrecorded());
    std::size_t moved = 0;
    for (const auto& telegram : sim.brick().transcript())
        moved += telegram.size() + replier.handle(telegram).size();
    return moved;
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
    add("battery_millivolts", 1, [&s] { benchmark::DoNotOptimize(s.the_brick.battery_millivolts()); });
    add("read_distance", distance_iterations, [&s] { benchmark::DoNotOptimize(s.sensor.read_distance()); });
    add("read_distance_fixed_count", 1, [&s] { benchmark::DoNotOptimize(read_distance_fixed_count(s.link)); });
    add("position", position_iterations, [&s] { benchmark::DoNotOptimize(s.motor.position()); });
    add("instant_exchange", position_iterations, [&s] {
        std::lock_guard guard(s.peer_link.lock());
        s.peer_link.write(position_telegram, sizeof position_telegram);
        benchmark::DoNotOptimize(s.peer_link.read_reply(position_reply));
    });
    add("instant_exchange_fixed_count", position_iterations, [&s] {
        std::lock_guard guard(s.peer_link.lock());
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

// On the instant simulated brick, with the fixed-count reading and the wire
// time of the same bytes at the brick's baud rate beside it.
bench_row instant_reading_row(std::map<std::string, gbench_median>& medians, std::size_t wire_bytes)
{
    const double frame_ms = medians["read_distance"].milliseconds;
    const double fixed_ms = medians["read_distance_fixed_count"].milliseconds;
    const double wire_ms = wire_bytes * wire_bits_per_byte / wire_baud * 1e3;
    bench_row row;
    row.figure = "one read_distance() on an instant line";
    row.measured = frame_ms;
    row.unit = "ms";
    row.statistic = "median of " + std::to_string(repetitions) + " runs of " + std::to_string(distance_iterations);
    row.floor_basis = "none: the brick answers at once";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = instant_reading_goal_ms;
    char note[300];
    std::snprintf(note, sizeof note,
                  "the same reading with fixed-count reads: %.1f ms, %.0f times as long; wire floor at %.0f "
                  "baud: %.1f ms (%zu bytes moved, %.0f bits a byte)",
                  fixed_ms, fixed_ms / frame_ms, wire_baud, wire_ms, wire_bytes, wire_bits_per_byte);
    row.note = note;
    return row;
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
        std::fprintf(stderr, "bench_brick: the simulated brick or the instant peer could not be reached\n");
        return 1;
    }
    add_benchmarks(stand);
    auto medians = run_benchmarks_for_medians();
    const std::size_t wire_bytes = wire_bytes_of_a_reading();
    for (const char* name : {"battery_millivolts", "read_distance", "read_distance_fixed_count", "position",
                             "instant_exchange", "instant_exchange_fixed_count",
                             "position_on_instant_peer", "sim_handling"})
        if (medians[name].failed || medians[name].repetitions == 0) {
            std::fprintf(stderr, "bench_brick: %s did not run\n", name);
            return 1;
        }

    const std::vector<bench_row> rows = {
        protocol_row("one battery_millivolts()", medians["battery_millivolts"].milliseconds, battery_floor_ms,
                     "80 ms pause; the reply ends with its frame"),
        instant_reading_row(medians, wire_bytes),
        protocol_row("one read_distance(), fixed-count reads", medians["read_distance_fixed_count"].milliseconds,
                     fixed_count_floor_ms, "200 ms gap timeout of the low-speed read"),
        position_row(medians),
    };
    return write_rows(rows_path, rows) ? 0 : 1;
}
