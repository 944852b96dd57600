// SPDX-License-Identifier: GPL-3.0-or-later
// The random play program: plays seeded sequences through the window against
// the simulated brick and checks the safety rules after every step. The
// operator's input goes through an X server: run it under harness/x11/on_xvfb.
//   random_play --seeds 1-12          the given seeds (ctest runs a fixed set)
//   random_play --minutes 30          fresh seeds for that long (scripts/soak)
//   random_play --replay 'STEPS'      one sequence as a failure printed it (--repeat N: N times)
//   random_play --seeds 7 --list      the steps of those seeds, without playing them
// A failing seed prints its seed, the shortest failing sequence found and the
// command that replays it.
#include "driver.h"
#include "play_application.h"
#include "rules.h"
#include "shrinker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <map>
#include <string>

namespace {

constexpr int steps_per_sequence = 40;
constexpr int shrink_tries = 80;
// Resident memory may grow by this much over a whole soak (Qt's caches, the
// allocator's pools), never with the number of sequences played.
constexpr long resident_bound_kib = 64 * 1024;

struct totals {
    long sequences = 0;
    long steps = 0;
    long faults = 0;
    long checks = 0;
    long violations = 0;
    long motor_starts = 0;
    // How often the link presets were switched to, double clicks, Exit, the
    // close and each signal came, and the operator's input reached a click under way.
    std::map<std::string, long> played;
};

std::string program;

std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (const char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Plays one sequence; on failure shrinks it and prints how to replay it.
void play_and_report(const std::string& name, const play_steps& steps, bool shrinking, totals& sum)
{
    const play_result result = play(steps);
    ++sum.sequences;
    sum.steps += result.steps;
    sum.faults += result.faults;
    sum.checks += result.checks;
    sum.motor_starts += result.motor_starts;
    const auto steps_played = std::min(static_cast<std::size_t>(result.steps), steps.size());
    for (std::size_t i = 0; i < steps_played; ++i) {
        const std::string& name = steps[i].name;
        if (name == "link" || name == "double-click" || name == "exit" || name == "close" || name == "signal")
            ++sum.played[step_text(steps[i])];
    }
    sum.played["input during a click"] += result.inputs_during_clicks;
    if (result.violations.empty()) {
        std::printf("%s: %d steps, %d faults, %d motor starts, %d rule checks, no violation (%ld KiB resident)\n",
                    name.c_str(), result.steps, result.faults, result.motor_starts, result.checks,
                    process_resources::now().resident_kib);
        std::fflush(stdout);
        return;
    }
    sum.violations += static_cast<long>(result.violations.size());
    std::printf("FAILED %s after %d steps:\n", name.c_str(), result.steps);
    for (const std::string& v : result.violations)
        std::printf("  %s\n", v.c_str());
    std::fflush(stdout);
    play_steps played(steps.begin(), steps.begin() + std::min<std::ptrdiff_t>(result.steps, std::ssize(steps)));
    if (shrinking) {
        std::printf("  shrinking...\n");
        std::fflush(stdout);
        played = shrink(played, [](const play_steps& candidate) { return !play(candidate).violations.empty(); },
                        shrink_tries);
    }
    std::printf("  shortest failing sequence found (%zu steps): %s\n", played.size(), steps_text(played).c_str());
    std::printf("  replay: %s --replay %s\n", program.c_str(), quoted(steps_text(played)).c_str());
    std::fflush(stdout);
}

void print_totals(const totals& sum, const process_resources& start, const process_resources& end)
{
    std::printf("sequences %ld, steps %ld, faults %ld, motor starts %ld, rule checks %ld, violations %ld\n",
                sum.sequences, sum.steps, sum.faults, sum.motor_starts, sum.checks, sum.violations);
    std::printf("resident memory: %ld KiB at start, %ld KiB at end\n", start.resident_kib, end.resident_kib);
    std::string played;
    for (const auto& [step, count] : sum.played)
        played += (played.empty() ? "" : ", ") + step + " " + std::to_string(count);
    std::printf("played: %s\n", played.c_str());
}

bool seed_range(const std::string& text, std::uint32_t& first, std::uint32_t& last)
{
    const auto dash = text.find('-');
    first = static_cast<std::uint32_t>(std::stoul(text.substr(0, dash)));
    last = dash == std::string::npos ? first : static_cast<std::uint32_t>(std::stoul(text.substr(dash + 1)));
    return first <= last;
}

} // namespace

int main(int argc, char** argv)
{
    // Listing steps shows no window: it needs no display.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--list")
            qputenv("QT_QPA_PLATFORM", "offscreen");
    // A fixed threshold for glibc's large blocks. Left to itself, glibc raises
    // it to the largest block freed so far (the rules' record of a long
    // sequence's telegrams reaches megabytes), and past that keeps the top of
    // each thread's arena, which malloc_trim does not hand back: resident
    // memory would grow with the threads' high-water marks, not with what the
    // program holds.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    play_application app(argc, argv);
    program = argv[0];
    std::string seeds = "1-10";
    std::string replay;
    double minutes = 0;
    bool shrinking = true;
    bool listing = false;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--seeds")
            seeds = value, ++i;
        else if (arg == "--replay")
            replay = value, ++i;
        else if (arg == "--minutes")
            minutes = std::stod(value), ++i;
        else if (arg == "--no-shrink")
            shrinking = false;
        else if (arg == "--program-name")
            program = value, ++i; // how replay commands name this program (Qt takes --name)
        else if (arg == "--repeat")
            repeat = std::stoi(value), ++i;
        else if (arg == "--list")
            listing = true;
        else {
            std::fprintf(stderr, "usage: %s [--seeds A-B [--list] | --minutes M | --replay STEPS [--repeat N]] [--no-shrink]\n", argv[0]);
            return 2;
        }
    }
    const process_resources start = process_resources::now();
    totals sum;
    if (!replay.empty()) {
        for (int turn = 0; turn < repeat; ++turn)
            play_and_report("replay", parse_steps(replay), false, sum);
    } else if (minutes > 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::ratio<60>>(minutes);
        auto seed = static_cast<std::uint32_t>(std::time(nullptr));
        while (std::chrono::steady_clock::now() < end) {
            play_and_report("seed " + std::to_string(seed) + " (replay: " + program + " --seeds " + std::to_string(seed) + ")",
                            generate_steps(seed, steps_per_sequence), shrinking, sum);
            ++seed;
        }
    } else {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (!seed_range(seeds, first, last))
            return 2;
        for (std::uint32_t seed = first; seed <= last && listing; ++seed)
            std::printf("seed %u: %s\n", seed, steps_text(generate_steps(seed, steps_per_sequence)).c_str());
        if (listing)
            return 0;
        for (std::uint32_t seed = first; seed <= last; ++seed)
            play_and_report("seed " + std::to_string(seed), generate_steps(seed, steps_per_sequence), shrinking, sum);
    }
    const process_resources end = process_resources::now();
    print_totals(sum, start, end);
    if (minutes > 0 && end.resident_kib - start.resident_kib > resident_bound_kib) {
        std::printf("rule f: resident memory grew by %ld KiB, over the bound of %ld KiB\n",
                    end.resident_kib - start.resident_kib, resident_bound_kib);
        return 1;
    }
    return sum.violations == 0 ? 0 : 1;
}
