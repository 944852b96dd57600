// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's faults of random play, switched through the server while it serves.
#include "faults.h"

#include "link_presets.h"
#include "window_fixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Both bounds are included: number(rng, 0, 1) is a coin toss, and number(rng, 0, 12) has thirteen
// outcomes.
int number(std::mt19937& rng, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rng);
}

std::string on_off(bool on)
{
    return on ? "1" : "0";
}

// A link preset, or one knob of the link set as a real one may have it.
play_step random_link(std::mt19937& rng)
{
    switch (number(rng, 0, 6)) {
    case 0: {
        const auto& presets = link_presets();
        return {"link", presets[static_cast<std::size_t>(number(rng, 0, static_cast<int>(presets.size()) - 1))].name};
    }
    // The coin toss as a factor gives 0 half the time and otherwise 200 to 1500, so the value
    // without a delay comes up far more often than one even range would give it.
    case 1: return {"sleep-after", std::to_string(number(rng, 0, 1) * number(rng, 200, 1500))};
    case 2: return {"wake", std::to_string(number(rng, 0, 1300))};
    case 3: return {"turnaround", std::to_string(number(rng, 0, 60))};
    case 4: return {"jitter", std::to_string(number(rng, 0, 10))};
    case 5: return {"measure", std::to_string(number(rng, 0, 1) * number(rng, 5, 60))};
    default: {
        constexpr std::array timers{0, 1, 16, 32};
        return {"latency-timer", std::to_string(timers[static_cast<std::size_t>(number(rng, 0, 3))])};
    }
    }
}

// One knob of the brick's link changed, the others as they are.
template <int sim_link::*knob>
void set_link_knob(sim_brick& b, int v)
{
    // The knob is a template argument, so each instance is a plain function that fits fault_setter
    // beside the captureless lambdas.
    sim_link link = b.link();
    link.*knob = v;
    b.set_link(link);
}

// Each fault that takes a value, and how the brick takes it.
using fault_setter = void (*)(sim_brick&, int);
// The keys are the step names. Both apply_fault and is_fault look here, so an entry makes a step
// playable and known to the rules; random_fault must also produce it before it turns up in a
// sequence.
const std::map<std::string, fault_setter>& value_faults()
{
    static const std::map<std::string, fault_setter> faults = {
        {"mute", [](sim_brick& b, int v) { b.set_silent(v != 0); }},
        {"cut", [](sim_brick& b, int v) { b.set_cut_replies(v); }},
        {"noise", [](sim_brick& b, int v) { b.set_stray_bytes(v); }},
        {"busy", [](sim_brick& b, int v) { b.set_busy_polls(v); }},
        {"busy-forever", [](sim_brick& b, int v) { b.set_stay_busy(v != 0); }},
        {"garbage", [](sim_brick& b, int v) { b.set_garbage(v != 0); }},
        {"slow", [](sim_brick& b, int v) { b.set_reply_delay(v); }},
        {"front-wall", [](sim_brick& b, int v) { b.set_front_wall(v); }},
        {"back-wall", [](sim_brick& b, int v) { b.set_back_wall(v); }},
        {"line-rate", [](sim_brick& b, int v) { b.set_line_rate(v); }},
        {"sleep-after", set_link_knob<&sim_link::sleep_after_ms>},
        {"wake", set_link_knob<&sim_link::wake_ms>},
        {"turnaround", set_link_knob<&sim_link::turnaround_ms>},
        {"jitter", set_link_knob<&sim_link::jitter_ms>},
        {"latency-timer", set_link_knob<&sim_link::latency_timer_ms>},
        {"measure", [](sim_brick& b, int v) { b.set_measure_ms(v); }},
    };
    return faults;
}

} // namespace

play_step random_fault(std::mt19937& rng, fault_state& s)
{
    // A fault that is on goes off more often than not, so the brick is
    // mostly sound and the runs get somewhere.
    auto toggle = [&rng](bool& on) {
        // A fault that is off always goes on. One that is on stays on for draws 0 to 2 of ten, so
        // it goes off seven times in ten.
        on = on ? number(rng, 0, 9) < 3 : true;
        return on;
    };
    switch (number(rng, 0, 12)) {
    case 0: return {"mute", on_off(toggle(s.mute))};
    // Off is written -1, because 0 is one of the values drawn while the fault is on.
    case 1: return {"cut", toggle(s.cut) ? std::to_string(number(rng, 0, 6)) : "-1"};
    case 2: return {"noise", std::to_string(number(rng, 0, 1) * number(rng, 1, 12))};
    case 3: return {"busy", std::to_string(number(rng, 0, 4))};
    case 4: return {"busy-forever", on_off(toggle(s.busy_forever))};
    case 5: return {"garbage", on_off(toggle(s.garbage))};
    // Slow, up to well past what an awake link takes, within the half
    // second a reply may take to begin.
    case 6: return {"slow", toggle(s.slow) ? std::to_string(number(rng, 0, 1) ? number(rng, 1, 15) : number(rng, 16, 150)) : "0"};
    // The state flips with each draw, so hang-ups and come-backs alternate; generate_steps clears
    // line_down itself when it adds a comeback of its own.
    case 7: {
        s.line_down = !s.line_down;
        return {s.line_down ? "hangup" : "comeback", {}};
    }
    case 8: return {"front-wall", std::to_string(number(rng, 5, 150))};
    case 9: return {"back-wall", std::to_string(number(rng, 5, 150))};
    // Two of the thirteen draws change the link.
    case 10:
    case 11: return random_link(rng);
    default: {
        constexpr std::array rates{0, 19200, 57600};
        return {"line-rate", std::to_string(rates[static_cast<std::size_t>(number(rng, 0, 2))])};
    }
    }
}

// Clears one fault a call, the first that is on in the order listed, and updates the state so that
// the next call moves on to another. With mute and cut both on, the first call gives mute=0 and
// the second cut=-1. Slow and line_down are not looked at.
std::optional<play_step> clearing_fault(fault_state& s)
{
    for (auto [on, name] : {std::pair{&s.mute, "mute"}, std::pair{&s.cut, "cut"},
                            std::pair{&s.busy_forever, "busy-forever"}, std::pair{&s.garbage, "garbage"}})
        if (*on) {
            *on = false;
            // The name is a const char*, so it is made a string to compare the text and not the
            // pointers.
            return play_step{name, std::string(name) == "cut" ? "-1" : "0"};
        }
    return std::nullopt;
}

// False lets play hand the step to apply_action instead, and a fault that was applied is counted
// in its result.
bool apply_fault(window_fixture& fixture, const play_step& step)
{
    sim_server& server = fixture.server();
    const std::string& name = step.name;
    if (name == "hangup") {
        // A shrunk or typed sequence may hang up twice in a row; the second time changes nothing
        // but still counts as done.
        if (server.line_up())
            server.hang_up();
        return true;
    }
    if (name == "comeback") {
        if (!server.line_up())
            server.come_back();
        return true;
    }
    if (name == "link") {
        const link_preset* preset = find_link_preset(step.value);
        if (!preset)
            return false;
        server.change([preset](sim_brick& b) { apply_link_preset(*preset, b); });
        return true;
    }
    const auto fault = value_faults().find(name);
    if (fault == value_faults().end())
        return false;
    // A value that holds no number becomes 0 here instead of throwing.
    const int v = std::atoi(step.value.c_str());
    // The setter and the number are captured by value, so the change refers to nothing in the
    // step.
    server.change([set = fault->second, v](sim_brick& b) { set(b, v); });
    return true;
}

// Judged by the step's text alone: cut=0 spoils readings and cut=-1 does not. Noise is left out,
// though note_spoiling_fault tracks it, so noise alone does not end a sonar-limited run's intent.
bool spoils_readings(const play_step& step)
{
    const std::string& n = step.name;
    return ((n == "mute" || n == "busy-forever" || n == "garbage") && step.value == "1")
        || (n == "cut" && step.value != "-1");
}

// These three are named here because they have no entry in the value table.
bool is_fault(const play_step& step)
{
    return step.name == "hangup" || step.name == "comeback" || step.name == "link"
        || value_faults().count(step.name) != 0;
}

// The set holds names, so switching a fault on twice leaves one entry and a single off step
// removes it. While it is not empty, a press starts with its sonar-limited run's end excused.
void note_spoiling_fault(const play_step& step, std::set<std::string>& on)
{
    const std::string& n = step.name;
    if (n == "hangup")
        on.insert(n);
    if (n == "comeback")
        on.erase("hangup");
    if (n != "mute" && n != "cut" && n != "noise" && n != "busy-forever" && n != "garbage")
        return;
    // The off texts must stay those that random_fault and clearing_fault write: noise=0 removes
    // the entry, while noise=7 or cut=0 adds one.
    const bool off = step.value == (n == "cut" ? "-1" : "0");
    if (off)
        on.erase(n);
    else
        on.insert(n);
}
