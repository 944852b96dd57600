// Random play: generating a seed's steps and playing them with the rules watching.
#include "driver.h"

#include "actions.h"
#include "drive_threads.h"
#include "faults.h"
#include "rules.h"
#include "window_fixture.h"

#include <QTest>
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
    // Most sequences connect first, so the runs get going.
    if (std::uniform_int_distribution<int>(0, 9)(rng) < 8)
        steps.push_back({"connect", {}});
    while (static_cast<int>(steps.size()) < count) {
        const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
        if (kind < 55)
            steps.push_back(random_action(rng));
        else if (kind < 70)
            steps.push_back(random_fault(rng, faults));
        else
            steps.push_back(random_wait(rng));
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
            closed = step.name == "exit";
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
