// SPDX-License-Identifier: GPL-3.0-or-later
// verimo --ports: where COM names lead, and the serial devices present without
// one, over pseudo-terminals standing in for a brick's devices.
#include "device_access.h"
#include "port_survey_text.h"
#include "serial_port.h"
#include "temp_config_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A plain substring search, so a test pins the parts of a text it cares about and leaves the
// wording around them free. Callers stream the whole text with `<< text` where a failure would
// otherwise show only false.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A device folder of the test's own: fake device nodes are links to ptys.
class port_survey_test : public temp_config_home {
protected:
    void SetUp() override
    {
        // This override replaces the base's SetUp, so it has to call it; the lines below and the
        // tests build on home_ and ports_.
        temp_config_home::SetUp();
        devices_ = home_ / "dev";
        // Creating a symlink does not create its parent folders, so by-id has to exist before a
        // test puts a link there.
        fs::create_directories(devices_ / "serial" / "by-id");
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to link to
        // an empty path.
        ASSERT_FALSE(usb_.path().empty());
        ASSERT_FALSE(acm_.path().empty());
    }
    // Joins names only and never looks at the disk, so it also builds nested paths and the
    // wildcard patterns quoted in messages.
    std::string device(const std::string& name) const { return (devices_ / name).string(); }

    // Handed to survey_ports in place of the machine's own device folder, so serial adapters
    // plugged into the host do not change the results.
    fs::path devices_;
    lone_pty usb_;
    lone_pty acm_;
};

TEST_F(port_survey_test, a_com_link_to_a_pseudo_terminal_is_listed_with_its_state)
{
    fs::create_symlink(usb_.path(), ports_ / "com4");
    // create_symlink does not check its target, which is how a COM name that leads nowhere is
    // made.
    fs::create_symlink("/nowhere/at/all", ports_ / "com12");
    // Names the window never opens are not COM names.
    fs::create_symlink(usb_.path(), ports_ / "com07");
    fs::create_symlink(usb_.path(), ports_ / "notes");

    const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
    // Four links were made but two count. It is an ASSERT because the lines below index into the
    // vector.
    ASSERT_EQ(survey.mapped.size(), 2u);
    EXPECT_EQ(survey.mapped[0].number, 4);
    EXPECT_EQ(survey.mapped[0].target, usb_.path());
    EXPECT_TRUE(survey.mapped[0].exists);
    EXPECT_TRUE(survey.mapped[0].may_open);
    // Entries come in order of number: 4 before 12, where sorting the names as text would put
    // com12 first.
    EXPECT_EQ(survey.mapped[1].number, 12);
    EXPECT_FALSE(survey.mapped[1].exists);
    EXPECT_TRUE(survey.unmapped.empty());

    const std::string text = serial_port::describe_ports(survey);
    // Names are padded to seven characters, COM4 with three spaces and COM12 with two, so the
    // arrows line up.
    EXPECT_TRUE(contains(text, "COM4   -> " + usb_.path())) << text;
    EXPECT_TRUE(contains(text, "present, you may open it")) << text;
    EXPECT_TRUE(contains(text, "COM12  -> /nowhere/at/all")) << text;
    EXPECT_TRUE(contains(text, "missing")) << text;
    EXPECT_TRUE(contains(text, "No other serial device is present")) << text;
}

// Each kind of target a COM link may lead to: the survey calls it openable
// only where Connect opens it, and otherwise names the reason Connect gives.
TEST_F(port_survey_test, a_target_is_openable_only_where_connect_opens_it)
{
    const fs::path plain_file = home_ / "plain-file";
    // The file has to exist, or the case would meet the missing target's reason instead of the one
    // for a wrong kind of target.
    std::fclose(std::fopen(plain_file.c_str(), "w"));
    using reason = serial_port::open_failure::reason;
    const std::string refused = "present, but Connect refuses it: Not a serial device";
    const struct {
        std::string kind;
        std::string target;
        // Serves as the expected value of both `terminal` and `may_open`.
        bool terminal;
        std::string state;
        reason at_connect;
    } cases[] = {
        {"a pseudo-terminal", usb_.path(), true, "present, you may open it", reason::none},
        {"/dev/null", "/dev/null", false, refused, reason::not_a_serial_device},
        {"a plain file", plain_file.string(), false, refused, reason::not_a_serial_device},
        {"a directory", home_.string(), false, refused, reason::not_a_serial_device},
        // A new pseudo-terminal's master at each open, with no brick behind it.
        {"/dev/ptmx", "/dev/ptmx", false, refused, reason::not_a_serial_device},
        // The user's own terminal: raw mode would take it from them.
        {"/dev/tty", "/dev/tty", false, refused, reason::not_a_serial_device},
        {"nothing", "/nowhere/at/all", false, "missing", reason::no_such_device},
    };
    for (const auto& c : cases) {
        fs::create_symlink(c.target, ports_ / "com4");
        const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
        ASSERT_EQ(survey.mapped.size(), 1u) << c.kind;
        EXPECT_EQ(survey.mapped[0].terminal, c.terminal) << c.kind;
        EXPECT_EQ(survey.mapped[0].may_open, c.terminal) << c.kind;
        const std::string text = serial_port::describe_ports(survey);
        EXPECT_TRUE(contains(text, "COM4   -> " + c.target)) << c.kind << "\n" << text;
        EXPECT_TRUE(contains(text, c.state)) << c.kind << "\n" << text;

        serial_port::open_failure failure;
        // The Windows-style device name for COM4 leads through the same com4 link the survey has
        // just described, so both judge one target.
        const serial_port::handle_type handle = serial_port::open_device("\\\\.\\COM4", &failure);
        EXPECT_EQ(failure.why, c.at_connect) << c.kind;
        if (handle != serial_port::invalid_handle)
            serial_port::close_device(handle);
        // Removes the link itself, not what it leads to, which may be /dev/null or home_. Without
        // this the next case's create_symlink would throw, since com4 would already exist.
        fs::remove(ports_ / "com4");
    }
}

// The window opens the link comn for COMn, so COM9 in capitals counts for nothing until renamed.
TEST_F(port_survey_test, a_link_named_but_for_its_case_is_listed_with_the_rename)
{
    fs::create_symlink(usb_.path(), ports_ / "COM9");
    fs::create_symlink(acm_.path(), ports_ / "com4");
    fs::create_symlink(acm_.path(), ports_ / "Com4");
    fs::create_symlink(usb_.path(), devices_ / "ttyUSB0"); // the device COM9 leads to

    const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
    ASSERT_EQ(survey.mapped.size(), 1u);
    EXPECT_EQ(survey.mapped[0].number, 4);
    ASSERT_EQ(survey.misnamed.size(), 2u);
    EXPECT_EQ(survey.misnamed[0].link, (ports_ / "Com4").string());
    // The order follows the number, 4 before 9; plain byte order would put COM9 first, as 'O'
    // sorts before 'o'.
    EXPECT_EQ(survey.misnamed[1].link, (ports_ / "COM9").string());
    EXPECT_TRUE(survey.unmapped.empty()); // offered by its rename, not a second link

    const std::string text = serial_port::describe_ports(survey);
    EXPECT_TRUE(contains(text, "COM9   -> " + usb_.path())) << text;
    EXPECT_TRUE(contains(text, "rename it: mv " + (ports_ / "COM9").string() + " " + (ports_ / "com9").string()))
        << text;
    EXPECT_TRUE(contains(text, "Com4   -> " + acm_.path())) << text;
    // com4 is already taken here, so an `mv` like the one offered for COM9 would replace the
    // working link; removal is advised instead.
    EXPECT_TRUE(contains(text, "com4 is the link COM4 opens; remove this one")) << text;
}

TEST_F(port_survey_test, an_unmapped_device_is_listed_once_with_the_command_that_maps_it)
{
    fs::create_symlink(usb_.path(), devices_ / "ttyUSB0");
    // Leads to the same pseudo-terminal as ttyUSB0, so the two names must count as one device, and
    // the by-id name is the one listed.
    fs::create_symlink(usb_.path(), devices_ / "serial" / "by-id" / "usb-maker_adapter-if00-port0");
    fs::create_symlink(acm_.path(), devices_ / "ttyACM0");
    fs::create_symlink("/nowhere/at/all", devices_ / "rfcomm0"); // a stale node
    // Mapped through two links, com3 to ttyACM0 to the pseudo-terminal; the device must still be
    // recognised as taken.
    fs::create_symlink(device("ttyACM0"), ports_ / "com3");       // mapped already

    const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
    const std::string by_id = device("serial/by-id/usb-maker_adapter-if00-port0");
    ASSERT_EQ(survey.unmapped, std::vector<std::string>{by_id});

    const std::string text = serial_port::describe_ports(survey);
    // com3 is in use, so the name offered is the next one, com4.
    EXPECT_TRUE(contains(text, "ln -s " + by_id + " " + ports_.string() + "/com4")) << text;
    EXPECT_TRUE(contains(text, "then choose COM4")) << text;
    // The folder of COM links exists here, so the command needs no step to make it.
    EXPECT_FALSE(contains(text, "mkdir")) << text;
    // COM3 is shown with the target its own link names, ttyACM0, not the pseudo-terminal at the
    // end of the chain.
    EXPECT_EQ(serial_port::devices_present(survey),
              "Present: COM3 (" + device("ttyACM0") + "), " + by_id
                  + " (no COM name); `verimo --ports` tells how to map one.");
}

TEST_F(port_survey_test, each_device_gets_its_own_free_com_name_and_a_missing_folder_is_made)
{
    fs::create_symlink(usb_.path(), devices_ / "ttyUSB0");
    fs::create_symlink(acm_.path(), devices_ / "ttyACM0");
    // fs::remove deletes a folder only when it is empty, so this works because no COM link has
    // been made yet.
    fs::remove(ports_);

    const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
    ASSERT_EQ(survey.unmapped.size(), 2u);
    const std::string text = serial_port::describe_ports(survey);
    // Each command carries its own `mkdir -p`, so either works alone, and running the second after
    // the first does no harm.
    const std::string make = "mkdir -p " + ports_.string() + " && ln -s ";
    // Offers start at com3 and move on by one for each device, so following both commands never
    // asks for the same name twice.
    EXPECT_TRUE(contains(text, make + device("ttyUSB0") + " " + ports_.string() + "/com3")) << text;
    EXPECT_TRUE(contains(text, make + device("ttyACM0") + " " + ports_.string() + "/com4")) << text;
}

TEST_F(port_survey_test, nothing_present_says_where_it_looked)
{
    const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
    EXPECT_TRUE(contains(serial_port::describe_ports(survey), "No COM name has a link in " + ports_.string()));
    // The patterns are spelled with the folder the survey was given, so the message names the
    // places really searched.
    EXPECT_EQ(serial_port::devices_present(survey), "No serial device is present (looked for " + device("serial/by-id/*")
                                                         + ", " + device("ttyUSB*") + ", " + device("ttyACM*") + ", "
                                                         + device("rfcomm*") + ").");
}

} // namespace
