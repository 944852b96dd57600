// SPDX-License-Identifier: GPL-3.0-or-later
// Collects the median aggregate of every family as the console reporter shows it.
#include "gbench_medians.h"

#include <benchmark/benchmark.h>

#include <iostream>

#include <unistd.h>

namespace {

class median_collector : public benchmark::ConsoleReporter {
public:
    explicit median_collector(std::map<std::string, gbench_median>& medians)
        : ConsoleReporter(::isatty(STDERR_FILENO) ? OO_Defaults : OO_Tabular), medians_(medians)
    {
        SetOutputStream(&std::cerr);
        SetErrorStream(&std::cerr);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Keyed by function name without arguments, so all runs of one family share an entry;
            // it is created even when no median follows, as after an error.
            gbench_median& m = medians_[run.run_name.function_name];
            if (run.error_occurred)
                m.failed = true;
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            // The adjusted time is in the run's own unit; dividing by units per second gives
            // seconds, and 1e3 turns those into milliseconds: 250 us / 1e6 * 1e3 = 0.25.
            m.milliseconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            m.repetitions = run.repetitions;
        }
        // The base class still prints every run, including those the loop passed over.
        ConsoleReporter::ReportRuns(runs);
    }

private:
    // Refers to the caller's map, which must outlive the reporter.
    std::map<std::string, gbench_median>& medians_;
};

} // namespace

std::map<std::string, gbench_median> run_benchmarks_for_medians()
{
    std::map<std::string, gbench_median> medians;
    median_collector reporter(medians);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return medians;
}
