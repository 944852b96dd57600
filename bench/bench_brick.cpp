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

namespace {

constexpr int repetitions = 15;
constexpr int position_iterations = 200;
constexpr double battery_floor_ms = 200 + 80; // gap timeout of the short reply + the settling pause
constexpr double distance_floor_ms = 200;     // gap timeout of the short low-speed read reply

// The get-output-state exchange: 5 bytes out, 27 back.
constexpr std::size_t position_request = 5;
constexpr std::size_t position_reply = 27;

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

std::string median_of(int iterations)
{
    std::string text = "median of " + std::to_string(repetitions);
    return iterations > 1 ? text + " runs of " + std::to_string(iterations) : text;
}

bench_row protocol_row(const std::string& figure, const gbench_median& m, double floor_ms,
                       const std::string& basis)
{
    bench_row row;
    row.figure = figure;
    row.measured = m.milliseconds;
    row.unit = "ms";
    row.statistic = median_of(1);
    row.floor = floor_ms;
    row.floor_basis = basis;
    row.goal = 1.05;
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    benchmark::Initialize(&argc, argv);

    sim_options options;
    options.keep_transcript = false; // thousands of telegrams, none looked at
    sim_server sim(options);
    serial_link link;
    if (sim.slave_path().empty() || !link.open(sim.slave_path().c_str())) {
        std::fprintf(stderr, "bench_brick: the simulated brick could not be reached\n");
        return 1;
    }
    brick the_brick(&link);
    drive_motor motor(0, &link);
    ultrasonic_sensor sensor(0, &link);
    sensor.initialise();

    instant_peer peer(position_request, position_reply);
    serial_link peer_link;
    if (peer.slave_path().empty() || !peer_link.open(peer.slave_path().c_str())) {
        std::fprintf(stderr, "bench_brick: the instant peer could not be reached\n");
        return 1;
    }
    static const unsigned char position_telegram[position_request] = {0x03, 0x00, 0x00, 0x06, 0x00};
    // What the simulated brick itself spends on that telegram, off the line.
    sim_brick unserved(options);
    const sim_brick::bytes position_request_bytes(std::begin(position_telegram), std::end(position_telegram));

    add("battery_millivolts", 1, [&] { benchmark::DoNotOptimize(the_brick.battery_millivolts()); });
    add("read_distance", 1, [&] { benchmark::DoNotOptimize(sensor.read_distance()); });
    add("position", position_iterations, [&] { benchmark::DoNotOptimize(motor.position()); });
    add("instant_exchange", position_iterations, [&] {
        std::lock_guard guard(peer_link.lock());
        peer_link.write(position_telegram, sizeof position_telegram);
        benchmark::DoNotOptimize(peer_link.read(position_reply));
    });
    add("sim_handling", position_iterations, [&] { benchmark::DoNotOptimize(unserved.handle(position_request_bytes)); });

    auto medians = run_benchmarks_for_medians();
    for (const auto& [name, m] : medians)
        if (m.failed || m.repetitions == 0) {
            std::fprintf(stderr, "bench_brick: %s did not run\n", name.c_str());
            return 1;
        }

    bench_row position = protocol_row("one position()", medians["position"], medians["instant_exchange"].milliseconds,
                                      "the same 5-byte telegram and 27-byte reply against a pty peer "
                                      "that answers at once (no protocol wait)");
    position.statistic = median_of(position_iterations);
    char handling[96];
    std::snprintf(handling, sizeof handling, "the simulated brick's own handling of the telegram: %.1f us",
                  medians["sim_handling"].milliseconds * 1e3);
    position.note = handling;
    const std::vector<bench_row> rows = {
        protocol_row("one battery_millivolts()", medians["battery_millivolts"], battery_floor_ms,
                     "200 ms gap timeout + 80 ms pause"),
        protocol_row("one read_distance()", medians["read_distance"], distance_floor_ms,
                     "200 ms gap timeout of the low-speed read"),
        position,
    };
    return write_rows(rows_path, rows) ? 0 : 1;
}
