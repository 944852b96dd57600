// SPDX-License-Identifier: GPL-3.0-or-later
// sim_options as words and back: one table of fields serves both ways.
#include "sim_options_text.h"

#include <sstream>
#include <variant>
#include <vector>

namespace {

using field = std::variant<int sim_options::*, double sim_options::*, bool sim_options::*,
                           std::uint32_t sim_options::*, std::vector<int> sim_options::*>;

// The table below drives both directions: options_text walks it to write fields and
// options_from_text searches it to read them. Each row pairs a word with a pointer to member, and
// std::visit on that pointer picks the value_text or read_value overload for the field's type. A
// new field type needs an alternative in the variant as well as a row.
struct named_field {
    const char* name;
    field member;
};

// Row order is the order of the words in the written text. A field without a row is neither
// written nor read back.
const named_field fields[] = {
    {"battery_mv", &sim_options::battery_mv},
    {"front_wall_cm", &sim_options::front_wall_cm},
    {"back_wall_cm", &sim_options::back_wall_cm},
    {"front_sensor_port", &sim_options::front_sensor_port},
    {"back_sensor_port", &sim_options::back_sensor_port},
    {"motor_port", &sim_options::motor_port},
    {"counts_per_second_per_power", &sim_options::counts_per_second_per_power},
    {"front_readings", &sim_options::front_readings},
    {"back_readings", &sim_options::back_readings},
    {"busy_polls", &sim_options::busy_polls},
    {"measure_ms", &sim_options::measure_ms},
    {"silent", &sim_options::silent},
    {"reply_delay_ms", &sim_options::reply_delay_ms},
    {"cut_replies_to", &sim_options::cut_replies_to},
    {"silent_after", &sim_options::silent_after},
    {"hangup_after", &sim_options::hangup_after},
    {"stay_busy", &sim_options::stay_busy},
    {"stray_bytes", &sim_options::stray_bytes},
    {"garbage", &sim_options::garbage},
    {"line_rate_baud", &sim_options::line_rate_baud},
    {"seed", &sim_options::seed},
    {"keep_transcript", &sim_options::keep_transcript},
};

template <class T>
std::string value_text(const T& value)
{
    std::ostringstream out;
    // 17 significant digits bring any double back to exactly the same value; 0.1 is written as
    // 0.10000000000000001.
    out.precision(17);
    out << value;
    return out.str();
}

std::string value_text(const std::vector<int>& values)
{
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    // An empty list still needs a visible value, so it becomes "-", which the list reader turns
    // back into an empty list.
    return text.empty() ? "-" : text;
}

template <class T>
bool read_value(const std::string& text, T& value)
{
    std::istringstream in(text);
    // The whole text must be used up: "12x" reads 12 but leaves the x, so it is refused. A bool is
    // read as 0 or 1, not as a word.
    return (in >> value) && in.peek() == std::char_traits<char>::eof();
}

bool read_value(const std::string& text, std::vector<int>& values)
{
    values.clear();
    if (text == "-")
        return true;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        int v = 0;
        // An empty item, as in "50,,35", holds no number and fails the whole list.
        if (!read_value(item, v))
            return false;
        values.push_back(v);
    }
    return true;
}

} // namespace

std::string options_text(const sim_options& options)
{
    const sim_options defaults;
    std::string text;
    for (const named_field& f : fields)
        std::visit(
            [&](auto member) {
                // Spaces separate the words, so no value may contain one; lists are joined by bare
                // commas for that reason. With every listed field at its default the text stays
                // empty.
                if (options.*member != defaults.*member)
                    text += (text.empty() ? "" : " ") + std::string(f.name) + "=" + value_text(options.*member);
            },
            f.member);
    return text;
}

std::optional<sim_options> options_from_text(const std::string& text)
{
    // Starting from the defaults restores the fields the writer left out.
    sim_options options;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const auto equals = word.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        const std::string name = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        // Stays false for an unknown name and turns false for a bad value, so one check covers
        // both. When a name comes twice, the later value wins.
        bool taken = false;
        for (const named_field& f : fields)
            if (name == f.name)
                std::visit([&](auto member) { taken = read_value(value, options.*member); }, f.member);
        if (!taken)
            return std::nullopt;
    }
    return options;
}
