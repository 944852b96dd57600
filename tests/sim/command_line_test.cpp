// SPDX-License-Identifier: GPL-3.0-or-later
// verimo-sim's options: each value lands in its field, every bad one is refused.
#include "sim_command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs the option parser on argument lists held in memory and compares the result with what each
// list should give. The helper puts a program name in front, because options are read from the
// second argument on. An empty error string marks an accepted list and a non-empty one a refused
// list; the wording of the message plays no part here. The help text is read directly, without a
// parse.
sim_command_line parse(std::vector<const char*> args)
{
    // The list is taken by value, so the insertion leaves the caller's table untouched. No null
    // pointer follows the last argument; the count passed along is what ends the list.
    args.insert(args.begin(), "verimo-sim");
    return parse_command_line(static_cast<int>(args.size()), args.data());
}

} // namespace

TEST(command_line, defaults_make_a_quiet_track)
{
    const sim_command_line c = parse({});
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.port_name, "");
    EXPECT_EQ(c.options.battery_mv, 7800);
    EXPECT_EQ(c.options.front_wall_cm, 120.0);
    EXPECT_EQ(c.options.back_wall_cm, 80.0);
    // Ports are held from 0, so these defaults are the ports written as 1 and 2 on the command
    // line.
    EXPECT_EQ(c.options.front_sensor_port, 0);
    EXPECT_EQ(c.options.back_sensor_port, 1);
    EXPECT_EQ(c.options.motor_port, 0);
    // A rate of 0 leaves the line unpaced, which is why 0 is accepted as a value while 299 is
    // refused as too slow.
    EXPECT_EQ(c.options.line_rate_baud, 0);
    EXPECT_FALSE(c.view);
}

TEST(command_line, values_land_in_their_fields)
{
    // A value may be the next argument or follow an equals sign, and -500 after --battery is read
    // as its value, not as an option. Some values change on the way: com7 becomes COM7, port 4
    // becomes 3 and motor c becomes 2.
    const struct {
        std::vector<const char*> args;
        // Gets the whole result, so that one row can check several options given together.
        std::function<bool(const sim_command_line&)> holds;
    } cases[] = {
        {{"--port", "com7"}, [](auto& c) { return c.port_name == "COM7"; }},
        {{"--battery", "6500"}, [](auto& c) { return c.options.battery_mv == 6500; }},
        {{"--battery", "-500"}, [](auto& c) { return c.options.battery_mv == -500; }},
        {{"--front-wall", "33.5", "--back-wall=0"},
         [](auto& c) { return c.options.front_wall_cm == 33.5 && c.options.back_wall_cm == 0; }},
        {{"--front-port", "4", "--back-port", "3"},
         [](auto& c) { return c.options.front_sensor_port == 3 && c.options.back_sensor_port == 2; }},
        {{"--motor-port", "c"}, [](auto& c) { return c.options.motor_port == 2; }},
        {{"--front-readings", "50,35,21", "--back-readings", "0,255"},
         [](auto& c) {
             return c.options.front_readings == std::vector<int>{50, 35, 21}
                 && c.options.back_readings == std::vector<int>{0, 255};
         }},
        {{"--busy", "3", "--stay-busy"}, [](auto& c) { return c.options.busy_polls == 3 && c.options.stay_busy; }},
        {{"--silent", "--delay", "250"}, [](auto& c) { return c.options.silent && c.options.reply_delay_ms == 250; }},
        {{"--cut", "0", "--silent-after", "4", "--hangup-after", "9"},
         [](auto& c) {
             // 0 is a real setting for the cut, a reply of no bytes at all, and must not be taken
             // for "off".
             return c.options.cut_replies_to == 0 && c.options.silent_after == 4 && c.options.hangup_after == 9;
         }},
        {{"--line-rate", "19200"}, [](auto& c) { return c.options.line_rate_baud == 19200; }},
        {{"--line-rate=0"}, [](auto& c) { return c.options.line_rate_baud == 0; }},
        {{"--view", "--geometry", "1280x190+0+610"},
         [](auto& c) { return c.view && c.view_geometry == "1280x190+0+610"; }},
        {{"--view", "--below=805x412+223+178"}, [](auto& c) { return c.view && c.view_below == "805x412+223+178"; }},
        {{"--noise", "2", "--garbage", "--seed=4294967295"},
         [](auto& c) { return c.options.stray_bytes == 2 && c.options.garbage && c.options.seed == 4294967295u; }},
        {{"--transcript", "/tmp/t.txt"}, [](auto& c) { return c.transcript_path == "/tmp/t.txt"; }},
        {{"-h"}, [](auto& c) { return c.help; }},
    };
    for (const auto& c : cases) {
        const sim_command_line parsed = parse(c.args);
        // A refused list could still leave some fields set, so the error is checked as well as the
        // values.
        EXPECT_EQ(parsed.error, "") << c.args.front();
        EXPECT_TRUE(c.holds(parsed)) << c.args.front();
    }
}

TEST(command_line, bad_values_are_refused_with_a_message)
{
    // Many rows sit one step outside a range: -32769 and 32768 just miss a signed 16-bit number,
    // and COM256 and a reading of 256 just miss 255. Others break the form, such as a fraction for
    // whole millivolts, an empty list item, or a value given to a plain switch.
    const std::vector<std::vector<const char*>> cases = {
        {"--bogus"},
        {"--port", "LPT1"},
        {"--port", "COM0"},
        {"--port", "COM256"},
        {"--battery", "7.8"},
        {"--battery", "-32769"},
        {"--battery", "32768"},
        {"--battery", ""},
        {"--front-wall", "far"},
        {"--front-port", "0"},
        {"--back-port", "5"},
        {"--front-port", "2"}, // the back sensor's port
        {"--motor-port", "D"},
        {"--front-readings", "50,,21"},
        {"--back-readings", "256"},
        {"--busy", "-1"},
        {"--measure-ms", "-1"},
        {"--measure-ms", "10001"},
        {"--delay"},
        {"--cut", "x"},
        {"--seed", "-1"},
        {"--silent=yes"},
        {"--transcript", ""},
        {"--line-rate", "299"},
        {"--line-rate", "fast"},
        {"--line-rate", "4000001"},
        {"--view=yes"},
        {"--view", "--geometry", "1280x190"},
        {"--view", "--geometry", "1280x190+0+"},
        {"--view", "--geometry", "x190+0+610"},
        {"--geometry", "1280x190+0+610"}, // without --view
        {"--below", "805x412+223+178"},
        {"--view", "--below", "805x412"},
        {"stray-argument"},
        {"-x"},
    };
    for (const auto& args : cases) {
        const sim_command_line parsed = parse(args);
        // Some rows hold a single argument, so the size is tested before the second one is read
        // for the message.
        EXPECT_NE(parsed.error, "") << args.front() << " " << (args.size() > 1 ? args[1] : "");
    }
}

TEST(command_line, help_names_every_option)
{
    const std::string help = usage_text("verimo-sim");
    // The list is kept by hand, so a new option has to be added here for its help text to be
    // checked.
    for (const char* name : {"--port", "--battery", "--front-wall", "--back-wall", "--front-port", "--back-port",
                             "--motor-port", "--front-readings", "--back-readings", "--busy", "--measure-ms", "--silent",
                             "--delay", "--cut", "--silent-after", "--hangup-after", "--stay-busy", "--noise",
                             "--garbage", "--seed", "--transcript", "--line-rate", "--link", "--turnaround", "--jitter",
                             "--sleep-after", "--wake", "--latency-timer", "--view", "--geometry", "--below",
                             "--help"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}
