// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing the pty under a COM name: the link name, and which links in the
// ports directory may be replaced.
#include "port_link.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// The name test is a pure table; the others publish into a temporary directory and then look at
// the symlink on disk, so the returned result and the file system are checked separately.
// /dev/null and /dev/zero take the place of pty devices because both exist, which makes a link to
// them count as live.
TEST(port_link, link_name_of_a_com_name)
{
    // Numbers 1 to 255 are accepted and the name is lowercased; an empty link means the name was
    // refused, as for 256 or the leading zero in COM07.
    const struct {
        const char* com;
        const char* link;
    } cases[] = {
        {"COM7", "com7"}, {"com12", "com12"}, {"Com255", "com255"}, {"COM1", "com1"},
        {"COM0", ""},     {"COM256", ""},     {"COM07", ""},        {"COM", ""},
        {"COM1a", ""},    {"LPT1", ""},       {"/dev/ttyS0", ""},   {"COM-1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(port_link::link_name(c.com), c.link) << c.com;
}

TEST(port_link, publishes_into_a_new_directory_and_withdraws)
{
    temp_dir tmp;
    // Neither verimo nor ports exists yet, so publish has to create both levels.
    const std::string dir = tmp.path() + "/verimo/ports";
    const port_link::result r = port_link::publish(dir, "com7", "/dev/null");
    ASSERT_TRUE(r.published) << r.message;
    EXPECT_EQ(r.link_path, dir + "/com7");
    EXPECT_EQ(fs::read_symlink(r.link_path), "/dev/null");
    port_link::withdraw(r.link_path, "/dev/null");
    // symlink_status examines the link itself; following it would test /dev/null instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(r.link_path)));
}

TEST(port_link, replaces_only_a_dangling_link)
{
    temp_dir tmp;
    const std::string link = tmp.path() + "/com2";

    fs::create_symlink(tmp.path() + "/gone", link);
    const port_link::result dangling = port_link::publish(tmp.path(), "com2", "/dev/null");
    EXPECT_TRUE(dangling.published) << dangling.message;
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");

    // The link now leads to an existing device, so this publish must refuse and name that device
    // in its message.
    const port_link::result live = port_link::publish(tmp.path(), "com2", "/dev/zero");
    EXPECT_FALSE(live.published);
    EXPECT_NE(live.message.find("/dev/null"), std::string::npos) << live.message;
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");

    fs::remove(link);
    std::ofstream(link) << "not a link";
    EXPECT_FALSE(port_link::publish(tmp.path(), "com2", "/dev/null").published);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
}

TEST(port_link, withdraw_leaves_a_link_someone_else_made)
{
    temp_dir tmp;
    const std::string link = tmp.path() + "/com3";
    fs::create_symlink("/dev/zero", link);
    // The target given differs from the link's real one, so the link stays.
    port_link::withdraw(link, "/dev/null");
    EXPECT_EQ(fs::read_symlink(link), "/dev/zero");
}
