// SPDX-License-Identifier: GPL-3.0-or-later
// The brick's faults of random play, switched through the server while it serves.
#include "faults.h"

#include "window_fixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>

namespace {

int number(std::mt19937& rng, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rng);
}

std::string on_off(bool on)
{
    return on ? "1" : "0";
}

} // namespace

play_step random_fault(std::mt19937& rng, fault_state& s)
{
    // A fault that is on goes off more often than not, so the brick is
    // mostly sound and the runs get somewhere.
    auto toggle = [&rng](bool& on) {
        on = on ? number(rng, 0, 9) < 3 : true;
        return on;
    };
    switch (number(rng, 0, 10)) {
    case 0: return {"mute", on_off(toggle(s.mute))};
    case 1: return {"cut", toggle(s.cut) ? std::to_string(number(rng, 0, 6)) : "-1"};
    case 2: return {"noise", std::to_string(number(rng, 0, 1) * number(rng, 1, 12))};
    case 3: return {"busy", std::to_string(number(rng, 0, 4))};
    case 4: return {"busy-forever", on_off(toggle(s.busy_forever))};
    case 5: return {"garbage", on_off(toggle(s.garbage))};
    // Slow, but within the half second a reply may take.
    case 6: return {"slow", toggle(s.slow) ? std::to_string(number(rng, 1, 15)) : "0"};
    case 7: {
        s.line_down = !s.line_down;
        return {s.line_down ? "hangup" : "comeback", {}};
    }
    case 8: return {"front-wall", std::to_string(number(rng, 5, 150))};
    case 9: return {"back-wall", std::to_string(number(rng, 5, 150))};
    default: {
        constexpr std::array rates{0, 19200, 57600};
        return {"line-rate", std::to_string(rates[static_cast<std::size_t>(number(rng, 0, 2))])};
    }
    }
}

std::optional<play_step> clearing_fault(fault_state& s)
{
    for (auto [on, name] : {std::pair{&s.mute, "mute"}, std::pair{&s.cut, "cut"},
                            std::pair{&s.busy_forever, "busy-forever"}, std::pair{&s.garbage, "garbage"}})
        if (*on) {
            *on = false;
            return play_step{name, std::string(name) == "cut" ? "-1" : "0"};
        }
    return std::nullopt;
}

bool apply_fault(window_fixture& fixture, const play_step& step)
{
    sim_server& server = fixture.server();
    const std::string& name = step.name;
    if (name == "hangup") {
        if (server.line_up())
            server.hang_up();
        return true;
    }
    if (name == "comeback") {
        if (!server.line_up())
            server.come_back();
        return true;
    }
    // Each fault that takes a value, and how the brick takes it.
    using setter = void (*)(sim_brick&, int);
    static const std::map<std::string, setter> value_faults = {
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
    };
    const auto fault = value_faults.find(name);
    if (fault == value_faults.end())
        return false;
    const int v = std::atoi(step.value.c_str());
    server.change([set = fault->second, v](sim_brick& b) { set(b, v); });
    return true;
}

bool spoils_readings(const play_step& step)
{
    const std::string& n = step.name;
    return ((n == "mute" || n == "busy-forever" || n == "garbage") && step.value == "1")
        || (n == "cut" && step.value != "-1");
}
