// SPDX-License-Identifier: GPL-3.0-or-later
// verimo --ports: where COM names lead, and the serial devices present without
// one, over pseudo-terminals standing in for a brick's devices.
#include "device_access.h"
#include "port_survey_text.h"
#include "serial_port.h"
#include "temp_config_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Lays out COM links and device nodes under a temporary home, surveys them, and checks both the
// survey's fields and the text made from it. Data runs one way: links on disk, then survey_ports,
// then describe_ports or devices_present, which word the result for the user. Two pseudo-terminals
// give the links real terminals to lead to. The device folder is passed in, so the machine's own
// serial devices do not show up among the unmapped ones.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A device folder of the test's own: fake device nodes are links to ptys.
class port_survey_test : public temp_config_home {
protected:
    // This override replaces the base SetUp, so it has to call it, and does so before building
    // devices_ from home_. A failed ASSERT here keeps the test body from running without a
    // pseudo-terminal.
    void SetUp() override
    {
        temp_config_home::SetUp();
        devices_ = home_ / "dev";
        fs::create_directories(devices_ / "serial" / "by-id");
        ASSERT_FALSE(usb_.path().empty());
        ASSERT_FALSE(acm_.path().empty());
    }
    std::string device(const std::string& name) const { return (devices_ / name).string(); }

    fs::path devices_;
    lone_pty usb_;
    lone_pty acm_;
};

TEST_F(port_survey_test, a_com_link_to_a_pseudo_terminal_is_listed_with_its_state)
{
    fs::create_symlink(usb_.path(), ports_ / "com4");
    fs::create_symlink("/nowhere/at/all", ports_ / "com12");
    // Names the window never opens are not COM names.
    fs::create_symlink(usb_.path(), ports_ / "com07");
    fs::create_symlink(usb_.path(), ports_ / "notes");

    const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
    // The links com07 and notes are left out. The rest come in order of number, 4 before 12,
    // although as text com12 would sort before com4.
    ASSERT_EQ(survey.mapped.size(), 2u);
    EXPECT_EQ(survey.mapped[0].number, 4);
    EXPECT_EQ(survey.mapped[0].target, usb_.path());
    EXPECT_TRUE(survey.mapped[0].exists);
    EXPECT_TRUE(survey.mapped[0].may_open);
    EXPECT_EQ(survey.mapped[1].number, 12);
    EXPECT_FALSE(survey.mapped[1].exists);
    // No node was put in devices_, so there is nothing to report as unmapped.
    EXPECT_TRUE(survey.unmapped.empty());

    const std::string text = serial_port::describe_ports(survey);
    // Names are padded to one width: three spaces after COM4 and two after COM12 put both arrows
    // in the same column.
    EXPECT_TRUE(contains(text, "COM4   -> " + usb_.path())) << text;
    EXPECT_TRUE(contains(text, "present, you may open it")) << text;
    EXPECT_TRUE(contains(text, "COM12  -> /nowhere/at/all")) << text;
    EXPECT_TRUE(contains(text, "missing")) << text;
    EXPECT_TRUE(contains(text, "No other serial device is present")) << text;
}

TEST_F(port_survey_test, an_unmapped_device_is_listed_once_with_the_command_that_maps_it)
{
    fs::create_symlink(usb_.path(), devices_ / "ttyUSB0");
    // This node and ttyUSB0 lead to the same terminal, so they count as one device, reported under
    // its by-id name.
    fs::create_symlink(usb_.path(), devices_ / "serial" / "by-id" / "usb-maker_adapter-if00-port0");
    fs::create_symlink(acm_.path(), devices_ / "ttyACM0");
    fs::create_symlink("/nowhere/at/all", devices_ / "rfcomm0"); // a stale node
    fs::create_symlink(device("ttyACM0"), ports_ / "com3");       // mapped already

    const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
    const std::string by_id = device("serial/by-id/usb-maker_adapter-if00-port0");
    ASSERT_EQ(survey.unmapped, std::vector<std::string>{by_id});

    const std::string text = serial_port::describe_ports(survey);
    // COM3 is taken by the link above, so the next number is offered.
    EXPECT_TRUE(contains(text, "ln -s " + by_id + " " + ports_.string() + "/com4")) << text;
    EXPECT_TRUE(contains(text, "then choose COM4")) << text;
    // The ports folder exists here, so the command does not create it.
    EXPECT_FALSE(contains(text, "mkdir")) << text;
    EXPECT_EQ(serial_port::devices_present(survey),
              "Present: COM3 (" + device("ttyACM0") + "), " + by_id
                  + " (no COM name); `verimo --ports` tells how to map one.");
}

TEST_F(port_survey_test, each_device_gets_its_own_free_com_name_and_a_missing_folder_is_made)
{
    fs::create_symlink(usb_.path(), devices_ / "ttyUSB0");
    fs::create_symlink(acm_.path(), devices_ / "ttyACM0");
    // fs::remove deletes a directory only while it is empty, so no link may be made in ports_
    // before this.
    fs::remove(ports_);

    const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
    ASSERT_EQ(survey.unmapped.size(), 2u);
    const std::string text = serial_port::describe_ports(survey);
    // Both commands carry their own mkdir -p, which accepts an existing folder, so either can be
    // run first.
    const std::string make = "mkdir -p " + ports_.string() + " && ln -s ";
    EXPECT_TRUE(contains(text, make + device("ttyUSB0") + " " + ports_.string() + "/com3")) << text;
    EXPECT_TRUE(contains(text, make + device("ttyACM0") + " " + ports_.string() + "/com4")) << text;
}

TEST_F(port_survey_test, nothing_present_says_where_it_looked)
{
    const serial_port::port_survey survey = serial_port::survey_ports(devices_.string());
    EXPECT_TRUE(contains(serial_port::describe_ports(survey), "No COM name has a link in " + ports_.string()));
    // The message names the patterns searched, under the folder passed in.
    EXPECT_EQ(serial_port::devices_present(survey), "No serial device is present (looked for " + device("serial/by-id/*")
                                                         + ", " + device("ttyUSB*") + ", " + device("ttyACM*") + ", "
                                                         + device("rfcomm*") + ").");
}

} // namespace
