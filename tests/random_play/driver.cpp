// SPDX-License-Identifier: GPL-3.0-or-later
// Random play: generating a seed's steps and playing them with the rules watching.
#include "driver.h"

#include "actions.h"
#include "drive_thread.h"
#include "end_paths.h"
#include "faults.h"
#include "play_application.h"
#include "rules.h"
#include "window_fixture.h"
#include "window_thread.h"

#include "memo.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <cstdio>
#include <random>
#include <thread>
#include <utility>

namespace {

// Detached runs and the server's thread end a little after the window.
constexpr int settle_ms = 3000;

play_step random_wait(std::mt19937& rng)
{
    // Often none at all, so that steps follow at once; up to a few hundred
    // ms; now and then the operator pauses past the rules' grace, when a motor
    // that outlived its intent shows.
    const int kind = std::uniform_int_distribution<int>(0, 11)(rng);
    const int ms = kind < 4 ? 0
        : kind == 11      ? std::uniform_int_distribution<int>(1600, 2500)(rng)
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
    if (after.descriptors > before.descriptors) {
        std::string which;
        for (const std::string& target : after.descriptor_targets)
            if (!before.descriptor_targets.count(target))
                which += " " + target;
        result.violations.push_back("rule f: " + std::to_string(after.descriptors - before.descriptors)
                                    + " file descriptor(s) left over:" + which);
    }
}

// The requests to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT) handled as the
// program handles them, for one window's life: a signal step closes the
// window as Exit does. A crash or a lost display would end random play
// itself: tst_program_end plays those on the real program.
class end_requests_handled {
public:
    end_requests_handled() { end_paths::install_end_requests(); }
    ~end_requests_handled() { end_paths::uninstall_end_requests(); }
    end_requests_handled(const end_requests_handled&) = delete;
    end_requests_handled& operator=(const end_requests_handled&) = delete;
};

// Plays a sequence from the operator's thread: the rules and the brick's
// faults on the window's thread, the operator's input through the hands.
struct step_player {
    window_fixture& fixture;
    safety_rules& rules;
    operator_hands& hands;
    const message_box_answerer& boxes;
    play_result& result;
    bool closed = false;

    // Until a rule is broken or the window has closed; the window's close
    // ends every sequence, also one whose Exit a click dropped. A signal ends
    // it in any case: the program owes no second close, and a second signal
    // of the kind would end at once (random play with it).
    void play_all(const play_steps& steps)
    {
        for (const play_step& step : steps) {
            ++result.steps;
            if (!play(step) || closed || step.name == "signal")
                return;
        }
        // A message box open when the close comes blocks it, as on any
        // desktop: once the box is answered, the operator closes again.
        constexpr int closes = 3;
        for (int i = 0; i < closes; ++i) {
            const qsizetype answered = boxes_answered();
            if (!play({"close", {}}) || closed || boxes_answered() == answered)
                return;
        }
    }

    qsizetype boxes_answered()
    {
        qsizetype count = 0;
        on_window_thread([&] { count = boxes.seen().size(); });
        return count;
    }

    // False once a rule is broken.
    bool play(const play_step& step)
    {
        const auto began = std::chrono::steady_clock::now();
        on_window_thread([&] {
            rules.before(step);
            if (apply_fault(fixture, step))
                ++result.faults;
            else if (step.name != "wait" && click_running())
                ++result.inputs_during_clicks;
        });
        if (step.name == "wait")
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.value)));
        else if (!is_fault(step))
            hands.apply(step);
        closed = hands.window_closed();
        bool kept = true;
        on_window_thread([&] {
            trace(step, began);
            rules.after();
            kept = rules.violations().empty();
        });
        return kept;
    }

    // RANDOM_PLAY_TRACE=1: each step, its time and what the window then shows.
    void trace(const play_step& step, std::chrono::steady_clock::time_point began)
    {
        if (!qEnvironmentVariableIsSet("RANDOM_PLAY_TRACE"))
            return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        TForm1& form = fixture.form();
        std::fprintf(stderr, "%-28s %5lld ms  %s | %s | limit %s | motor %d\n", step_text(step).c_str(),
                     static_cast<long long>(ms.count()), qPrintable(form.output->text()),
                     qPrintable(form.button_con->text()), qPrintable(form.sonar_limit->text()),
                     fixture.brick().motor_power(0));
    }
};

} // namespace

play_steps generate_steps(std::uint32_t seed, int count)
{
    std::mt19937 rng(seed);
    fault_state faults;
    play_steps steps;
    // A guess at the window's state, so that a disconnected window or a line
    // that is down does not stay so for most of a sequence: runs get going.
    bool connected = false;
    std::string key_held;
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
            // An operator mostly lets go of the key they hold.
            play_step& action = steps.back();
            if (action.name == "key-press" && action.value != "tab" && action.value != "escape")
                key_held = action.value;
            else if (action.name == "key-release" && !key_held.empty()
                     && std::uniform_int_distribution<int>(0, 3)(rng) != 0)
                action.value = std::exchange(key_held, std::string());
        } else if (kind < 70) {
            steps.push_back(random_fault(rng, faults));
        } else {
            steps.push_back(random_wait(rng));
        }
        // A connect finds no brick behind a line that is down or replies that never come whole.
        const bool findable = !faults.line_down && !faults.mute && !faults.cut && !faults.garbage;
        if (steps.back().name == "connect") {
            connected = !connected && findable;
            // Input during a connect is dropped: mostly the operator lets it end first.
            if (connected && std::uniform_int_distribution<int>(0, 2)(rng) != 0)
                steps.push_back({"wait", std::to_string(std::uniform_int_distribution<int>(1200, 2000)(rng))});
        }
        if (steps.back().name == "hangup")
            connected = false;
    }
    return steps;
}

play_result play(const play_steps& steps)
{
    play_result result;
    if (auto* app = qobject_cast<play_application*>(QCoreApplication::instance()))
        app->warm_up();
    const process_resources before = process_resources::now();
    {
        const end_requests_handled ending;
        window_fixture fixture;
        message_box_answerer boxes;
        safety_rules rules(fixture);
        bool hands_ok = true;
        // The operator plays the steps on a thread of their own, so that input
        // reaches the window while a click's exchanges run, as a person's
        // does; the window's thread runs its loop meanwhile.
        QEventLoop window_runs;
        std::thread player([&] {
            {
                operator_hands hands(fixture);
                hands_ok = hands.ok();
                if (hands_ok)
                    step_player{fixture, rules, hands, boxes, result}.play_all(steps);
                // The hands let go of what they hold before the window's loop ends.
            }
            QMetaObject::invokeMethod(&window_runs, &QEventLoop::quit, Qt::QueuedConnection);
        });
        window_runs.exec();
        player.join();
        if (!hands_ok)
            result.violations.push_back("no X display with the test extension: run random play under on_xvfb");
        else if (rules.violations().empty() && fixture.form().isVisible())
            result.violations.push_back("rule c: the window did not close when asked to");
        else if (rules.violations().empty())
            rules.after_close();
        result.violations.insert(result.violations.end(), rules.violations().begin(), rules.violations().end());
        result.checks = rules.checks();
        result.motor_starts = rules.motor_starts();
    }
    if (!drive_thread::wait_for_all(std::chrono::milliseconds(settle_ms)))
        result.violations.push_back("rule f: a drive run still works after the window closed");
    if (result.violations.empty())
        check_nothing_left(before, result);
    return result;
}
