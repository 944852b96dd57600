// Benchmark of the whole connect through the real window (offscreen): from the
// click on Connect to "Connection OK!" in the status memo, against the
// simulated brick on a pseudo-terminal.
#include "bench_row.h"
#include "gbench_medians.h"

#include "memo.h"
#include "window_fixture.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int repetitions = 7;
// One battery query (200 ms gap + 80 ms pause) and six distance readings
// (200 ms gap each): two sensors initialised with three readings apiece.
constexpr double connect_floor_ms = 280 + 6 * 200;

void connect_once(benchmark::State& state, window_fixture& fixture)
{
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = clock::now();
        fixture.click_connect();
        const bool connected = fixture.form().output->text() == QStringLiteral("Connection OK!");
        state.SetIterationTime(std::chrono::duration<double>(clock::now() - start).count());
        if (!connected) {
            state.SkipWithError("the window did not connect");
            return;
        }
        fixture.click_connect(); // disconnects, untimed
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    window_fixture fixture;
    benchmark::RegisterBenchmark("connect", [&fixture](benchmark::State& state) { connect_once(state, fixture); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);

    const gbench_median connect = run_benchmarks_for_medians()["connect"];
    if (connect.failed || connect.repetitions == 0) {
        std::fprintf(stderr, "bench_connect: the connect did not complete\n");
        return 1;
    }
    bench_row row;
    row.figure = "whole connect (click to \"Connection OK!\")";
    row.measured = connect.milliseconds;
    row.unit = "ms";
    row.statistic = "median of " + std::to_string(repetitions);
    row.floor = connect_floor_ms;
    row.floor_basis = "battery query 280 ms + six readings x 200 ms gap timeout";
    row.goal = 1.05;
    return write_rows(rows_path, {row}) ? 0 : 1;
}
