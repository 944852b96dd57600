// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmark of the whole connect through the real window (offscreen), against
// the simulated brick on a pseudo-terminal paced at 19200 baud: from the click
// on Connect until the brick hears the connection's beep, "Connection OK!"
// standing in the status memo by then.
#include "bench_row.h"
#include "gbench_medians.h"
#include "sample_stats.h"
#include "wire_floor.h"

#include "memo.h"
#include "window_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int repetitions = 7;
constexpr double battery_pause_ms = 80; // after the battery reply, before the sensors
constexpr double goal_ms = 500;
constexpr int wait_limit_ms = 3000;

bool is_beep(const sim_brick::bytes& telegram)
{
    constexpr std::uint8_t play_tone = 0x03;
    return telegram.size() == 8 && telegram[3] == play_tone;
}

struct connect_timing {
    std::atomic<clock_type::rep> beep_heard{0}; // when the brick took the beep telegram
    std::vector<double> to_message_ms;         // click to "Connection OK!", beside the measured figure
    std::vector<sim_brick::bytes> telegrams;    // the first connect's, for its wire floor
};

void connect_once(benchmark::State& state, window_fixture& fixture, connect_timing& timing)
{
    for (auto _ : state) {
        fixture.clear_telegrams();
        timing.beep_heard = 0;
        const auto start = clock_type::now();
        fixture.click_connect();
        const auto message = clock_type::now();
        const bool connected = fixture.form().output->text() == QStringLiteral("Connection OK!");
        if (!connected || !QTest::qWaitFor([&] { return timing.beep_heard != 0; }, wait_limit_ms)) {
            state.SkipWithError("the window did not connect");
            return;
        }
        const clock_type::time_point beep{clock_type::duration(timing.beep_heard.load())};
        state.SetIterationTime(std::chrono::duration<double>(beep - start).count());
        timing.to_message_ms.push_back(std::chrono::duration<double, std::milli>(message - start).count());
        if (timing.telegrams.empty())
            timing.telegrams = fixture.brick().transcript();
        fixture.click_connect(); // disconnects, untimed
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string rows_path = take_rows_argument(argc, argv);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Before the fixture: the brick's thread may call the observer until the fixture ends.
    connect_timing timing;
    sim_options paced;
    paced.line_rate_baud = wire_baud;
    window_fixture fixture(paced);
    fixture.brick().on_telegram([&timing](const sim_brick::bytes& telegram) {
        if (is_beep(telegram))
            timing.beep_heard = clock_type::now().time_since_epoch().count();
    });
    benchmark::RegisterBenchmark("connect",
                                 [&](benchmark::State& state) { connect_once(state, fixture, timing); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);

    const gbench_median connect = run_benchmarks_for_medians()["connect"];
    if (connect.failed || connect.repetitions == 0 || timing.telegrams.empty()) {
        std::fprintf(stderr, "bench_connect: the connect did not complete\n");
        return 1;
    }
    const std::size_t bytes = wire_bytes(timing.telegrams);
    bench_row row;
    row.figure = "whole connect at 19200 baud (click to the brick's beep)";
    row.measured = connect.milliseconds;
    row.unit = "ms";
    row.statistic = "median of " + std::to_string(repetitions);
    row.floor = battery_pause_ms + wire_ms(bytes);
    row.floor_basis = "80 ms battery pause and the wire time of " + std::to_string(timing.telegrams.size())
        + " telegrams and their replies, " + std::to_string(bytes) + " bytes";
    row.kind = bench_row::goal_kind::value_below;
    row.goal = goal_ms;
    char note[120];
    std::snprintf(note, sizeof note, "click to \"Connection OK!\": %.1f ms (median)", median(timing.to_message_ms));
    row.note = note;
    return write_rows(rows_path, {row}) ? 0 : 1;
}
