// Benchmarks of single device operations over the link against the simulated
// brick on a pseudo-terminal: battery query, distance reading, motor position.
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
constexpr double battery_floor_ms = 200 + 80; // gap timeout of the short reply + the settling pause
constexpr double distance_floor_ms = 200;     // gap timeout of the short low-speed read reply

// The get-output-state exchange: 5 bytes out, 27 back.
constexpr std::size_t position_request = 5;
constexpr std::size_t position_reply = 27;
const unsigned char position_telegram[position_request] = {0x03, 0x00, 0x00, 0x06, 0x00};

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
    add("read_distance", 1, [&s] { benchmark::DoNotOptimize(s.sensor.read_distance()); });
    add("position", position_iterations, [&s] { benchmark::DoNotOptimize(s.motor.position()); });
    add("instant_exchange", position_iterations, [&s] {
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
                                 "the same 5-byte telegram and 27-byte reply against a pty peer that "
                                 "answers at once (no protocol wait)");
    row.unit = "us";
    row.statistic = median_of(position_iterations);
    char shares[200];
    std::snprintf(shares, sizeof shares,
                  "position() against that peer: %.1f us (ratio %.2f), the rest is the simulated brick "
                  "serving the line; its handling of the telegram alone: %.1f us",
                  on_peer_us, on_peer_us / floor_us, medians["sim_handling"].milliseconds * 1e3);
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
    for (const char* name : {"battery_millivolts", "read_distance", "position", "instant_exchange",
                             "position_on_instant_peer", "sim_handling"})
        if (medians[name].failed || medians[name].repetitions == 0) {
            std::fprintf(stderr, "bench_brick: %s did not run\n", name);
            return 1;
        }

    const std::vector<bench_row> rows = {
        protocol_row("one battery_millivolts()", medians["battery_millivolts"].milliseconds, battery_floor_ms,
                     "200 ms gap timeout + 80 ms pause"),
        protocol_row("one read_distance()", medians["read_distance"].milliseconds, distance_floor_ms,
                     "200 ms gap timeout of the low-speed read"),
        position_row(medians),
    };
    return write_rows(rows_path, rows) ? 0 : 1;
}
