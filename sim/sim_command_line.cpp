// SPDX-License-Identifier: GPL-3.0-or-later
// One table of options serves both the parsing and the --help text.
#include "sim_command_line.h"

#include "link_presets.h"
#include "port_link.h"
#include "verimo_version.h"
#include "wire_time.h"

#include <charconv>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

// Parses the whole text as a number in [low, high]; false otherwise.
template <class T>
bool number_in(const std::string& text, T low, T high, T& value)
{
    // Parsed into a local first, so value keeps what it held when the text is refused. Callers
    // rely on this when they pass an option field directly.
    T parsed{};
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, parsed);
    // from_chars stops at the first character that does not fit, so "12x" fails on stop, while a
    // number too large for T fails on ec. Leading blanks and a leading plus sign are refused too.
    if (ec != std::errc() || stop != end || text.empty() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool readings_list(const std::string& text, std::vector<int>& values)
{
    std::vector<int> parsed;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        int value = 0;
        // At the last piece comma is npos, and substr cuts the huge count down to the end of the
        // text. An empty piece fails in number_in, so "", "50," and "50,,35" are all refused.
        if (!number_in(text.substr(start, comma - start), 0, 255, value))
            return false;
        parsed.push_back(value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The caller's list is replaced only once every piece has parsed, so a bad entry leaves it
    // whole.
    values = std::move(parsed);
    return true;
}

// "1280x190+0+610": four whole numbers in that shape.
bool geometry_text(const std::string& text)
{
    // numbers counts the numbers closed by a separator, and digits the length of the one being
    // read. "805x412+223+178" closes three at x, + and +, then ends with three digits of the
    // fourth.
    int numbers = 0;
    std::size_t digits = 0;
    const char* separators = "x++";
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
            continue;
        }
        // A separator needs digits before it and must be the one due at this place. Testing
        // numbers >= 3 first keeps the index inside the three separators.
        if (digits == 0 || numbers >= 3 || c != separators[numbers])
            return false;
        ++numbers;
        digits = 0;
    }
    // The fourth number has no separator after it, so its digits are checked here; "805x412+223+"
    // fails.
    return numbers == 3 && digits > 0;
}

// Sets the field from the value; an empty result means taken, else what was wrong.
using apply_fn = std::function<std::string(sim_command_line&, const std::string&)>;

// One row of the table: parse_command_line() uses name, value_name and apply, and usage_text()
// prints name, value_name and help.
struct option_row {
    const char* name;
    const char* value_name; // nullptr: a switch
    const char* help;
    apply_fn apply;
};

// The range is checked on the number as typed and shift is added afterwards. The sensor ports use
// this: 1 to 4 on the command line become 0 to 3 in the options, while the message still speaks of
// 1 to 4.
apply_fn int_into(int sim_options::*field, int low, int high, int shift = 0)
{
    return [=](sim_command_line& c, const std::string& v) -> std::string {
        int n = 0;
        if (!number_in(v, low, high, n))
            return "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        c.options.*field = n + shift;
        return "";
    };
}

apply_fn link_ms_into(int sim_link::*field, int high)
{
    return [=](sim_command_line& c, const std::string& v) -> std::string {
        // Writes straight into the field, which number_in leaves alone when it fails.
        if (!number_in(v, 0, high, c.options.link.*field))
            return "must be a whole number of milliseconds from 0 to " + std::to_string(high);
        return "";
    };
}

apply_fn link_preset_into()
{
    return [](sim_command_line& c, const std::string& v) -> std::string {
        const link_preset* preset = find_link_preset(v);
        if (!preset) {
            std::string names;
            // The names come from the preset list itself, so a preset added there turns up in this
            // message without a change here.
            for (const link_preset& p : link_presets())
                names += (names.empty() ? "" : ", ") + std::string(p.name);
            return "must be one of " + names;
        }
        // Options are applied in the order given, so a knob set before --link can be overwritten
        // by the preset, while one set after it stands.
        apply_link_preset(*preset, c.options);
        return "";
    };
}

apply_fn cm_into(double sim_options::*field)
{
    return [=](sim_command_line& c, const std::string& v) -> std::string {
        double cm = 0;
        if (!number_in(v, 0.0, 10000.0, cm))
            return "must be a number of centimetres from 0 to 10000";
        c.options.*field = cm;
        return "";
    };
}

apply_fn readings_into(std::vector<int> sim_options::*field)
{
    return [=](sim_command_line& c, const std::string& v) -> std::string {
        if (!readings_list(v, c.options.*field))
            return "must be a comma-separated list of readings from 0 to 255, e.g. 50,35,21";
        return "";
    };
}

// The value is ignored because parse_command_line() refuses one for a switch before calling this.
apply_fn switch_on(bool sim_options::*field)
{
    return [=](sim_command_line& c, const std::string&) -> std::string {
        c.options.*field = true;
        return "";
    };
}

// A switch of the program itself rather than of the brick.
apply_fn program_switch_on(bool sim_command_line::*field)
{
    return [=](sim_command_line& c, const std::string&) -> std::string {
        c.*field = true;
        return "";
    };
}

apply_fn geometry_into(std::string sim_command_line::*field)
{
    return [=](sim_command_line& c, const std::string& v) -> std::string {
        if (!geometry_text(v))
            return "must be WIDTHxHEIGHT+X+Y, e.g. 805x412+223+178";
        c.*field = v;
        return "";
    };
}

// Built on the first call and kept for the program's life, so the row pointers find_option() hands
// out stay valid. The order of the rows is the order of the help text.
const std::vector<option_row>& option_table()
{
    static const std::vector<option_row> rows = {
        {"--port", "COMn", "publish the pty as COMn (the link comn in the ports directory)",
         [](sim_command_line& c, const std::string& v) -> std::string {
             // Any case is accepted and brought to one form: "com7" gives the link "com7", whose
             // text after the first three letters makes "COM7".
             const std::string link = port_link::link_name(v);
             if (link.empty())
                 return "must be COM1 to COM255";
             c.port_name = "COM" + link.substr(3);
             return "";
         }},
        {"--battery", "MV", "battery voltage in millivolts, -32768 to 32767 (7800)",
         int_into(&sim_options::battery_mv, -32768, 32767)},
        {"--front-wall", "CM", "distance from the model to the front wall (120)", cm_into(&sim_options::front_wall_cm)},
        {"--back-wall", "CM", "distance from the model to the back wall (80)", cm_into(&sim_options::back_wall_cm)},
        {"--front-port", "N", "input port 1 to 4 of the front sensor (1)", int_into(&sim_options::front_sensor_port, 1, 4, -1)},
        {"--back-port", "N", "input port 1 to 4 of the back sensor (2)", int_into(&sim_options::back_sensor_port, 1, 4, -1)},
        {"--motor-port", "A|B|C", "output port of the motor that moves the model (A)",
         [](sim_command_line& c, const std::string& v) -> std::string {
             // Setting bit 0x20 turns an upper-case letter into lower case, so both cases pass.
             // The size is tested first, so v[0] exists. "B" becomes 'b' and is stored as 1.
             if (v.size() != 1 || (v[0] | 0x20) < 'a' || (v[0] | 0x20) > 'c')
                 return "must be A, B or C";
             c.options.motor_port = (v[0] | 0x20) - 'a';
             return "";
         }},
        {"--front-readings", "LIST", "front readings in turn, the last repeated, e.g. 50,35,21 (the track's)",
         readings_into(&sim_options::front_readings)},
        {"--back-readings", "LIST", "back readings in turn, the last repeated (the track's)",
         readings_into(&sim_options::back_readings)},
        {"--busy", "N", "the low-speed status answers busy N times after each write (0)",
         int_into(&sim_options::busy_polls, 0, 1000000)},
        {"--measure-ms", "MS", "a single measurement takes MS ms; status polls meanwhile answer busy (0)",
         int_into(&sim_options::measure_ms, 0, 10000)},
        {"--silent", nullptr, "never reply", switch_on(&sim_options::silent)},
        {"--delay", "MS", "wait MS milliseconds before each reply (0)", int_into(&sim_options::reply_delay_ms, 0, 60000)},
        {"--cut", "N", "cut every reply to its first N bytes (off)", int_into(&sim_options::cut_replies_to, 0, 1000)},
        {"--silent-after", "N", "stop replying after N telegrams (off)",
         int_into(&sim_options::silent_after, 0, std::numeric_limits<int>::max())},
        {"--hangup-after", "N", "hang up the line after N telegrams (off)",
         int_into(&sim_options::hangup_after, 0, std::numeric_limits<int>::max())},
        {"--stay-busy", nullptr, "the low-speed status always answers busy", switch_on(&sim_options::stay_busy)},
        {"--noise", "N", "send N random bytes after each reply (0)", int_into(&sim_options::stray_bytes, 0, 1000)},
        {"--garbage", nullptr, "send 1 to 30 random bytes instead of each reply", switch_on(&sim_options::garbage)},
        {"--line-rate", "BAUD", "pace the line at BAUD, 10 bits a byte (0: instant, the default)",
         [](sim_command_line& c, const std::string& v) -> std::string {
             int baud = 0;
             // Two tests are needed because 0 is allowed but the rates between it and the slowest
             // one are not.
             if (!number_in(v, 0, wire_time::fastest_baud, baud) || (baud > 0 && baud < wire_time::slowest_baud))
                 return "must be 0 (instant) or a baud rate from " + std::to_string(wire_time::slowest_baud) + " to "
                     + std::to_string(wire_time::fastest_baud);
             c.options.line_rate_baud = baud;
             return "";
         }},
        {"--link", "NAME", "wire, bluetooth or usb: the line rate, link knobs and measuring time of that link (see below)",
         link_preset_into()},
        {"--turnaround", "MS", "the link turns round for MS milliseconds before each reply (0)",
         link_ms_into(&sim_link::turnaround_ms, 10000)},
        {"--jitter", "MS", "each turnaround varies by up to MS either way, seeded by --seed (0)",
         link_ms_into(&sim_link::jitter_ms, 10000)},
        {"--sleep-after", "S", "the link sleeps after S seconds of quiet, e.g. 1.5 (0: never)",
         [](sim_command_line& c, const std::string& v) -> std::string {
             double seconds = 0;
             if (!number_in(v, 0.0, 3600.0, seconds))
                 return "must be a number of seconds from 0 (never) to 3600";
             // Seconds become the nearest millisecond: 1.5 gives 1500 and 0.0026 gives 3. The
             // upper limit of 3600 gives 3600000, which fits an int.
             c.options.link.sleep_after_ms = static_cast<int>(seconds * 1000 + 0.5);
             return "";
         }},
        {"--wake", "MS", "the first telegram after sleep waits MS milliseconds on its way (0)",
         link_ms_into(&sim_link::wake_ms, 60000)},
        {"--latency-timer", "MS", "replies reach the PC in chunks every MS ms, as from a USB adapter (0: off)",
         link_ms_into(&sim_link::latency_timer_ms, 255)},
        {"--seed", "N", "seed of the random bytes and of the jitter (1)",
         [](sim_command_line& c, const std::string& v) -> std::string {
             // The type is named so that the whole unsigned range can be given; parsing as
             // unsigned also refuses a minus sign.
             if (!number_in<std::uint32_t>(v, 0, std::numeric_limits<std::uint32_t>::max(), c.options.seed))
                 return "must be a whole number from 0 to 4294967295";
             return "";
         }},
        {"--transcript", "FILE", "write every telegram received to FILE, in hex with a time stamp",
         [](sim_command_line& c, const std::string& v) -> std::string {
             if (v.empty())
                 return "must name a file";
             c.transcript_path = v;
             return "";
         }},
        {"--view", nullptr, "open a window showing the track, a chart, the telegram log and live controls",
         program_switch_on(&sim_command_line::view)},
        {"--geometry", "WxH+X+Y", "with --view: the window's size and place on the screen",
         geometry_into(&sim_command_line::view_geometry)},
        {"--below", "WxH+X+Y", "with --view: stand below a window at +X+Y with a WxH inside, to the screen's foot",
         geometry_into(&sim_command_line::view_below)},
        {"--version", nullptr, "show the version", program_switch_on(&sim_command_line::version)},
        {"--help", nullptr, "show this text (also -h)", program_switch_on(&sim_command_line::help)},
    };
    return rows;
}

// Names must match in full; a shortened option is not found and gives nullptr.
const option_row* find_option(const std::string& name)
{
    for (const option_row& row : option_table())
        if (name == row.name)
            return &row;
    return nullptr;
}

} // namespace

sim_command_line parse_command_line(int argc, const char* const* argv)
{
    sim_command_line c;
    // Stops at the first error, so the message is about the earliest bad argument and later ones
    // are not applied.
    for (int i = 1; i < argc && c.error.empty(); ++i) {
        std::string name = argv[i];
        std::string value;
        const std::size_t equals = name.find('=');
        // Text is split at an equals sign only when it starts with two dashes, and at the first
        // one: "--transcript=a=b" names the file "a=b".
        const bool inline_value = name.rfind("--", 0) == 0 && equals != std::string::npos;
        if (inline_value) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        // -h has no row of its own; it borrows the one for --help.
        const option_row* row = find_option(name == "-h" ? "--help" : name);
        // The order of these tests picks the message: a word without a dash is a stray argument,
        // one with a dash an unknown option. Later branches may use row because both null cases
        // are dealt with first.
        if (!row && name.rfind('-', 0) != 0) {
            c.error = "unexpected argument " + name + ": the program takes options alone";
        } else if (!row) {
            c.error = "unknown option " + name;
        } else if (row->value_name && !inline_value && i + 1 >= argc) {
            c.error = name + " needs a value " + row->value_name;
        } else if (!row->value_name && inline_value) {
            c.error = name + " takes no value";
        } else {
            // The next argument is taken whatever it looks like, so "--battery -500" works. Moving
            // i on keeps the value from being read as an option in the next round.
            if (row->value_name && !inline_value)
                value = argv[++i];
            const std::string problem = row->apply(c, value);
            if (!problem.empty())
                c.error = name + " " + value + ": " + problem;
        }
    }
    // Checked after the loop because either port may come first. Swapping the sensors needs both
    // options, and two equal ports in between must not be refused.
    if (c.error.empty() && c.options.front_sensor_port == c.options.back_sensor_port)
        c.error = "--front-port and --back-port must name different ports";
    // Also left to the end, so --view may follow the placement options. When both were given, the
    // message names --below.
    if (c.error.empty() && (!c.view_geometry.empty() || !c.view_below.empty()) && !c.view)
        c.error = std::string(c.view_below.empty() ? "--geometry" : "--below") + " places the window of --view; give --view too";
    return c;
}

std::string usage_text(const std::string& program)
{
    std::string text = "Usage: " + program + " [options]\n";
    // The program's name picks the introduction; any name but the viewer's gets the text without a
    // window.
    text += program == "verimo-sim-view"
        ? "Serves a simulated brick on a pseudo-terminal as verimo-sim does, with a\n"
          "window that shows its world, until SIGINT, SIGTERM or the window closes.\n"
        : "Serves a simulated brick on a pseudo-terminal until SIGINT or SIGTERM.\n";
    text +=
        "The model stands on a track between two walls; its motor turns 10 tacho\n"
        "counts per second for each unit of power, 0.025 cm per count (power 70:\n"
        "17.5 cm/s). --port links the pty as comn in $XDG_CONFIG_HOME/verimo/ports\n"
        "(else ~/.config/verimo/ports), where the window looks for COMn.\n\nOptions:\n";
    for (const option_row& row : option_table()) {
        std::string left = std::string("  ") + row.name + (row.value_name ? std::string(" ") + row.value_name : "");
        // Pads the left column to 26 characters, or to two blanks past the name when that is
        // longer, so the help never touches it. "  --silent" has 10 characters and gets 16 blanks.
        left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
        text += left + row.help + "\n";
    }
    text += "\nLinks (--link; a knob given after it changes that knob alone):\n";
    for (const link_preset& p : link_presets()) {
        std::string left = std::string("  ") + p.name;
        left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
        text += left + p.about + "\n";
    }
    return text;
}

// Gives the exit status when there is nothing to serve, and nullopt when the caller should go on.
std::optional<int> answer_without_serving(const sim_command_line& c, const std::string& program)
{
    // An error comes before help and version, so "--help --bogus" reports the unknown option on
    // stderr and gives 2. Help comes before version when both are asked for, and both go to stdout
    // with status 0.
    if (!c.error.empty()) {
        std::fprintf(stderr, "%s: %s\nUsage: %s [options]   (%s --help lists them)\n", program.c_str(),
                     c.error.c_str(), program.c_str(), program.c_str());
        return 2;
    }
    if (c.help) {
        std::fputs(usage_text(program).c_str(), stdout);
        return 0;
    }
    if (c.version) {
        std::printf("%s %s\n%s", program.c_str(), verimo_version, licence_notice);
        return 0;
    }
    return std::nullopt;
}
