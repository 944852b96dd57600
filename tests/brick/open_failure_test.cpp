// SPDX-License-Identifier: GPL-3.0-or-later
// Why a port did not open: what the platform side finds for each kind of
// failure, and the line the user is shown for it.
#include "device_access.h"
#include "open_failure_text.h"
#include "serial_link.h"
#include "temp_config_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using reason = serial_port::open_failure::reason;

// Opens with the ports directory of a fresh XDG_CONFIG_HOME.
class open_failures : public temp_config_home {
protected:
    // Calls the platform side directly, without a serial_link, and hands back the reason it filled
    // in. The name is an ordinary path or a COM name, which is looked up in ports_ first.
    serial_port::open_failure open_and_fail(const std::string& name)
    {
        serial_port::open_failure failure;
        failure.why = reason::other; // must be overwritten
        const auto handle = serial_port::open_device(name, &failure);
        // A check that lets the function go on, since it must return a value; a handle opened by
        // surprise is then closed so that it cannot hold the port for later cases.
        EXPECT_EQ(handle, serial_port::invalid_handle) << name;
        if (handle != serial_port::invalid_handle)
            serial_port::close_device(handle);
        return failure;
    }
};

TEST_F(open_failures, missing_or_unusable_paths_are_told_apart)
{
    const fs::path plain_file = home_ / "plain-file";
    // Creates an empty regular file: it exists and can be opened, but is no terminal.
    std::fclose(std::fopen(plain_file.c_str(), "w"));
    fs::create_symlink("/nowhere/at/all", ports_ / "com6");
    fs::create_symlink(plain_file, ports_ / "com5");
    // Each row gives the name to open, the reason expected and the path to be reported. For a COM
    // name with a link that path is the link itself, not its target; without one it is the
    // fallback device, numbered one lower, so COM255 gives ttyS254.
    const struct {
        std::string name;
        reason why;
        std::string path;
    } cases[] = {
        {"/nonexistent/verimo-device", reason::no_such_device, "/nonexistent/verimo-device"},
        {"\\\\.\\COM6", reason::no_such_device, (ports_ / "com6").string()},
        // No link: the COM name falls back to a serial port this machine lacks.
        {"\\\\.\\COM255", reason::no_such_device, "/dev/ttyS254"},
        {"\\\\.\\COM5", reason::not_a_serial_device, (ports_ / "com5").string()},
        {"/dev/null", reason::not_a_serial_device, "/dev/null"},
        {home_.string(), reason::not_a_serial_device, home_.string()},
    };
    for (const auto& c : cases) {
        const serial_port::open_failure failure = open_and_fail(c.name);
        EXPECT_EQ(failure.why, c.why) << c.name;
        EXPECT_EQ(failure.path, c.path) << c.name;
        // A group is named only where joining it would help, which is not so for any of these
        // failures.
        EXPECT_EQ(failure.group, "") << c.name;
    }
}

TEST_F(open_failures, a_port_held_by_another_open_is_in_use)
{
    lone_pty pty;
    ASSERT_FALSE(pty.path().empty());
    serial_link holder;
    // The holder stays open across the second attempt, which goes by the same path and so meets
    // the same device.
    ASSERT_EQ(holder.open(pty.path().c_str()), 1);

    const serial_port::open_failure failure = open_and_fail(pty.path());

    EXPECT_EQ(failure.why, reason::in_use);
    EXPECT_EQ(failure.path, pty.path());
    holder.close();
}

TEST_F(open_failures, a_device_without_access_names_the_group_that_has_it)
{
    // Anyone may reach the link; only the device itself refuses.
    fs::permissions(home_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                               | fs::perms::others_read | fs::perms::others_exec);
    // Both modes shut out the owner and everyone outside the group, so the rows differ only in
    // whether membership of the group would help.
    const struct {
        mode_t mode;
        bool group_may_open;
    } cases[] = {
        {0060, true},  // only the group may read and write: joining it helps
        {0000, false}, // nobody may: no group to name
    };
    for (const auto& c : cases) {
        lone_pty pty;
        ASSERT_FALSE(pty.path().empty());
        ASSERT_TRUE(pty.give_to_serial_group());
        // Taking another file user id leaves the thread its supplementary groups, so in the 0060
        // row the open would succeed and there would be no refusal to examine.
        if (geteuid() == 0 && pty.in_supplementary_group())
            GTEST_SKIP() << "root belongs to " << pty.group_name() << ", so the group's access lets it in";
        ASSERT_TRUE(pty.set_mode(c.mode));
        // Made before the switch of user and removed after it, because the other user may have no
        // right to write in this directory.
        fs::create_symlink(pty.path(), ports_ / "com3");
        serial_port::open_failure failure;
        {
            // Root passes over permission bits, so the open has to run under another file user id.
            // The block ends that before the checks and the clean-up.
            unprivileged_file_access as_user;
            if (!as_user.works())
                GTEST_SKIP() << "running as root, and this thread cannot take another file user id";
            failure = open_and_fail("\\\\.\\COM3");
        }
        EXPECT_EQ(failure.why, reason::permission_denied) << std::oct << c.mode;
        EXPECT_EQ(failure.path, (ports_ / "com3").string());
        // With 0060 the group's name is reported; with 0000 it stays empty, so the user is not
        // told to join a group that has no access either.
        EXPECT_EQ(failure.group, c.group_may_open ? pty.group_name() : "") << std::oct << c.mode;
        // The next row creates com3 again, and create_symlink throws when the name is already
        // taken.
        fs::remove(ports_ / "com3");
    }
}

TEST_F(open_failures, a_successful_open_leaves_no_reason)
{
    lone_pty pty;
    serial_link link;
    // Fails first on purpose: the link then holds a real reason, and the checks after the second
    // open show that success clears it.
    ASSERT_EQ(link.open("/nonexistent/verimo-device"), 0);
    EXPECT_EQ(link.last_open_failure().why, reason::no_such_device);

    ASSERT_EQ(link.open(pty.path().c_str()), 1);
    EXPECT_EQ(link.last_open_failure().why, reason::none);
    EXPECT_EQ(serial_port::describe(link.last_open_failure()), "");
    link.close();
}

// Failures built by hand, so no device or permission is needed. Their fields are, in order, the
// reason, the path, the group and the system's own error text, which appears only in the line for
// reason::other. A permission failure has two wordings, chosen by whether a group is given.
TEST(open_failure_text, each_reason_reads_as_one_line_the_user_can_act_on)
{
    const struct {
        serial_port::open_failure failure;
        std::string line;
    } cases[] = {
        {{reason::no_such_device, "/dev/ttyS1", "", ""}, "No such COM link or device: /dev/ttyS1"},
        {{reason::permission_denied, "/dev/ttyUSB0", "dialout", ""},
         "Permission denied: /dev/ttyUSB0; the device belongs to group dialout: add yourself with "
         "`sudo usermod -aG dialout $USER`, then log in again"},
        {{reason::permission_denied, "/dev/ttyUSB0", "", ""},
         "Permission denied: /dev/ttyUSB0; ask for read and write access to the device"},
        {{reason::in_use, "/dev/rfcomm0", "", ""}, "In use by another program: /dev/rfcomm0"},
        {{reason::not_a_serial_device, "/dev/null", "", ""}, "Not a serial device: /dev/null"},
        {{reason::other, "/dev/ttyS1", "", "Too many open files"}, "Cannot open /dev/ttyS1: Too many open files"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serial_port::describe(c.failure), c.line);
        EXPECT_EQ(c.line.find('\n'), std::string::npos);
    }
}

TEST_F(open_failures, a_com_link_names_the_device_it_leads_to)
{
    // The target need not exist for the link to be made, and the test relies on its absence: the
    // open then fails as no_such_device. The line shown names both the link and where it leads, so
    // the user can see which of the two to correct.
    fs::create_symlink("/dev/rfcomm7", ports_ / "com4");
    const serial_port::open_failure failure = open_and_fail("\\\\.\\COM4");
    EXPECT_EQ(serial_port::describe(failure),
              "No such COM link or device: " + (ports_ / "com4").string() + " (a link to /dev/rfcomm7)");
}

} // namespace
