// SPDX-License-Identifier: GPL-3.0-or-later
// The words of a port survey. Portable: the facts come from the platform file.
#include "port_survey_text.h"

#include "com_names.h"

#include <algorithm>

namespace serial_port {

namespace {

// COM1 and COM2 are left to the machine's own serial ports, which they fall back to.
constexpr int first_offered_com = 3;
constexpr int last_offered_com = 99; // the window's list ends here

// Text already at the width or over it is returned whole, never cut: a long target pushes the rest
// of its line to the right.
std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

// The first obstacle found is the one told, so the order of the tests matters: access is spoken of
// only for a target that exists and is a terminal. Joining a group is advised only when the survey
// names one.
std::string state_of(const mapped_port& port)
{
    if (!port.exists)
        return "missing";
    if (!port.terminal)
        return "present, but Connect refuses it: Not a serial device";
    if (port.may_open)
        return "present, you may open it";
    if (port.group.empty())
        return "present, but you may not open it: ask for read and write access";
    return "present, but you may not open it: join group " + port.group + " (sudo usermod -aG " + port.group
        + " $USER, then log in again)";
}

// A linear search, enough for lists this short; free_numbers and misnamed_links both use it to
// tell whether a COM number is taken.
bool has_number(const std::vector<mapped_port>& ports, int n)
{
    return std::any_of(ports.begin(), ports.end(), [n](const mapped_port& port) { return port.number == n; });
}

// The lowest COM numbers without a link, one for each device to map.
std::vector<int> free_numbers(const port_survey& survey, std::size_t count)
{
    // With links for COM3 and COM5 and two devices to map, the result is 4 and 6. It holds fewer
    // than count entries when the numbers up to last_offered_com run out, so a caller must check
    // its size before indexing.
    std::vector<int> free;
    for (int n = first_offered_com; n <= last_offered_com && free.size() < count; ++n) {
        // A misnamed link's number is kept for its rename.
        if (!has_number(survey.mapped, n) && !has_number(survey.misnamed, n))
            free.push_back(n);
    }
    return free;
}

// A link Connect does not use because of the case of its name, with the rename that makes it count.
std::string misnamed_links(const port_survey& survey)
{
    if (survey.misnamed.empty())
        return "";
    std::string text = "Links the window does not use, as COM links are named in lower case:\n";
    for (const mapped_port& port : survey.misnamed) {
        const std::string proper = com_link_name(port.number);
        const bool taken = has_number(survey.mapped, port.number);
        // The folder and its slash are cut off to show the bare link name. This needs port.link to
        // begin with ports_dir and a slash; substr throws std::out_of_range when the link is
        // shorter than that prefix.
        text += "  " + padded(port.link.substr(survey.ports_dir.size() + 1), 7) + padded("-> " + port.target, 24)
            + "  ";
        // A rename is offered only while no proper link has this number, since mv onto an existing
        // link would replace the one Connect uses.
        text += taken ? proper + " is the link COM" + std::to_string(port.number) + " opens; remove this one\n"
                      : "rename it: mv " + port.link + " " + survey.ports_dir + "/" + proper + "\n";
    }
    return text;
}

// Text for the messages only; nothing is searched here. The patterns follow device_dir, so they
// name the folder the survey gives.
std::string looked_for(const port_survey& survey)
{
    const std::string& d = survey.device_dir;
    return d + "/serial/by-id/*, " + d + "/ttyUSB*, " + d + "/ttyACM*, " + d + "/rfcomm*";
}

// The listing for a survey without a ports directory: there are no links to judge or create, so it
// gives just names and targets.
std::string system_ports(const port_survey& survey)
{
    if (survey.mapped.empty())
        return "No COM port is present.\n";
    std::string text = "COM ports present:\n";
    for (const mapped_port& port : survey.mapped)
        text += "  " + padded("COM" + std::to_string(port.number), 7) + port.target + "\n";
    return text;
}

} // namespace

// An empty ports_dir selects the plain system listing. Otherwise the text runs from mapped names
// through misnamed links to devices without a name, and the last part ends early when no such
// device exists.
std::string describe_ports(const port_survey& survey)
{
    if (survey.ports_dir.empty())
        return system_ports(survey);
    std::string text;
    if (survey.mapped.empty()) {
        text += "No COM name has a link in " + survey.ports_dir + ".\n";
    } else {
        text += "COM names with a link in " + survey.ports_dir + ":\n";
        for (const mapped_port& port : survey.mapped)
            text += "  " + padded("COM" + std::to_string(port.number), 7) + padded("-> " + port.target, 24) + "  "
                + state_of(port) + "\n";
    }
    text += misnamed_links(survey);
    // For example, COM1 without a link opens /dev/ttyS0.
    text += "COMn without a link opens /dev/ttyS<n-1>.\n\n";
    if (survey.unmapped.empty())
        return text + (survey.mapped.empty() ? "No" : "No other") + " serial device is present (looked for "
            + looked_for(survey) + ").\n";
    text += "Serial devices present without a COM name, each with the command that maps it:\n";
    // Paired with survey.unmapped by index: the first device gets the lowest free number, and so
    // on, so no two suggested commands claim the same name.
    const std::vector<int> numbers = free_numbers(survey, survey.unmapped.size());
    // Put before every ln command, not just the first, so that each line works when pasted alone;
    // mkdir -p does no harm when the folder is there already.
    const std::string make_folder = survey.ports_dir_exists ? "" : "mkdir -p " + survey.ports_dir + " && ";
    for (std::size_t i = 0; i < survey.unmapped.size(); ++i) {
        text += "  " + survey.unmapped[i] + "\n";
        // Devices beyond the free numbers are still listed, with a note in place of a command.
        if (i < numbers.size())
            text += "      " + make_folder + "ln -s " + survey.unmapped[i] + " " + survey.ports_dir + "/"
                + com_link_name(numbers[i]) + "     # then choose COM" + std::to_string(numbers[i]) + "\n";
        else
            text += "      (no free COM name up to COM" + std::to_string(last_offered_com) + ")\n";
    }
    return text;
}

// Mapped ports are named only if they are terminals, while every unmapped device is named.
std::string devices_present(const port_survey& survey)
{
    std::vector<std::string> names;
    for (const mapped_port& port : survey.mapped)
        if (port.terminal)
            names.push_back("COM" + std::to_string(port.number) + " (" + port.target + ")");
    for (const std::string& device : survey.unmapped)
        names.push_back(device + " (no COM name)");
    // This can be reached with mapped entries in the survey, when none of them is a terminal.
    if (names.empty())
        return survey.ports_dir.empty() ? "No COM port is present."
                                        : "No serial device is present (looked for " + looked_for(survey) + ").";
    std::string text = "Present: ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + names[i];
    // The hint about mapping is added only when some device lacks a COM name; otherwise the
    // sentence just ends.
    return text + (survey.unmapped.empty() ? "." : "; `verimo --ports` tells how to map one.");
}

} // namespace serial_port
