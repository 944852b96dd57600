// SPDX-License-Identifier: GPL-3.0-or-later
// Random play: generating a seed's steps and playing them with the rules watching.
#include "driver.h"

#include "actions.h"
#include "drive_threads.h"
#include "faults.h"
#include "rules.h"
#include "window_fixture.h"

#include <QTest>
#include <QPushButton>
#include "memo.h"
#include <cstdio>
#include <QThreadPool>

#include <random>

namespace {

// Detached runs and the server's thread end a little after the window.
constexpr int settle_ms = 3000;

play_step random_wait(std::mt19937& rng)
{
    // Often none at all, so that steps follow at once; up to a few hundred ms.
    const int ms = std::uniform_int_distribution<int>(0, 2)(rng) == 0
        ? 0
        : std::uniform_int_distribution<int>(1, 300)(rng);
    return {"wait", std::to_string(ms)};
}

// Rule f: what the sequence started is gone once its window and brick are.
void check_nothing_left(const process_resources& before, play_result& result)
{
    // Qt's own pool keeps idle threads for a while by design; they are not ours.
    QThreadPool::globalInstance()->waitForDone();
    process_resources after = process_resources::now();
    for (int waited = 0; waited < settle_ms && (after.threads > before.threads || after.descriptors > before.descriptors); waited += 50) {
        QTest::qWait(50);
        after = process_resources::now();
    }
    ++result.checks;
    if (after.threads > before.threads)
        result.violations.push_back("rule f: " + std::to_string(after.threads - before.threads) + " thread(s) left over");
    if (after.descriptors > before.descriptors)
        result.violations.push_back("rule f: " + std::to_string(after.descriptors - before.descriptors) + " file descriptor(s) left over");
}

} // namespace

play_steps generate_steps(std::uint32_t seed, int count)
{
    std::mt19937 rng(seed);
    fault_state faults;
    play_steps steps;
    // A guess at the window's state, so that a disconnected window or a line
    // that is down does not stay so for most of a sequence: runs get going.
    bool connected = false;
    while (static_cast<int>(steps.size()) < count) {
        const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
        std::optional<play_step> clearing = kind < 15 ? clearing_fault(faults) : std::nullopt;
        if (clearing) {
            steps.push_back(*clearing);
        } else if (faults.line_down && kind < 15) {
            faults.line_down = false;
            steps.push_back({"comeback", {}});
        } else if (!connected && !faults.line_down && kind < 40) {
            steps.push_back({"connect", {}});
        } else if (kind < 55) {
            steps.push_back(random_action(rng));
        } else if (kind < 70) {
            steps.push_back(random_fault(rng, faults));
        } else {
            steps.push_back(random_wait(rng));
        }
        // A connect finds no brick behind a line that is down or replies that never come whole.
        const bool findable = !faults.line_down && !faults.mute && !faults.cut && !faults.garbage;
        if (steps.back().name == "connect")
            connected = !connected && findable;
        if (steps.back().name == "hangup")
            connected = false;
    }
    return steps;
}

play_result play(const play_steps& steps)
{
    play_result result;
    const process_resources before = process_resources::now();
    {
        window_fixture fixture;
        message_box_answerer boxes;
        safety_rules rules(fixture);
        bool closed = false;
        for (const play_step& step : steps) {
            rules.before(step);
            if (step.name == "wait")
                QTest::qWait(std::stoi(step.value));
            else if (apply_fault(fixture, step))
                ++result.faults;
            else
                apply_action(fixture, step);
            closed = step.name == "exit" || step.name == "close";
            // RANDOM_PLAY_TRACE=1: each step with what the window then shows.
            if (qEnvironmentVariableIsSet("RANDOM_PLAY_TRACE"))
                std::fprintf(stderr, "%-28s %s | %s | limit %s | motor %d\n", step_text(step).c_str(),
                             qPrintable(fixture.form().output->text()), qPrintable(fixture.form().button_con->text()),
                             qPrintable(fixture.form().sonar_limit->text()), fixture.brick().motor_power(0));
            ++result.steps;
            rules.after(step);
            if (!rules.violations().empty() || closed)
                break;
        }
        if (!closed && rules.violations().empty()) {
            const play_step exit{"exit", {}};
            rules.before(exit);
            apply_action(fixture, exit);
            rules.after(exit);
        }
        rules.after_close();
        result.violations = rules.violations();
        result.checks = rules.checks();
        result.motor_starts = rules.motor_starts();
    }
    if (!drive_thread::wait_for_all(std::chrono::milliseconds(settle_ms)))
        result.violations.push_back("rule f: a drive run still works after the window closed");
    if (result.violations.empty())
        check_nothing_left(before, result);
    return result;
}
