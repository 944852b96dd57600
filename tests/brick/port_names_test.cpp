// SPDX-License-Identifier: GPL-3.0-or-later
// COM port names: where they lead on this system, and opening the link by one.
#include "scripted_peer.h"
#include "serial_link.h"
#include "temp_config_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Checks how COM names turn into paths, and what happens when the link is opened by one. The first
// two tests ask serial_port directly; the other two go through serial_link, with symlinks in
// ports_ as the mappings. Where opening must succeed, a scripted peer is the far end.
TEST_F(temp_config_home, ports_directory_follows_xdg_config_home_else_home)
{
    EXPECT_EQ(serial_port::ports_directory(), ports_.string());

    // An empty variable counts as unset, so the directory falls back to HOME.
    setenv("XDG_CONFIG_HOME", "", 1);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(serial_port::ports_directory(), home + "/.config/verimo/ports");
    }
}

TEST_F(temp_config_home, resolve_name)
{
    fs::create_symlink("/dev/null", ports_ / "com7");
    fs::create_symlink("/nowhere/at/all", ports_ / "com9"); // dangling
    // A link in ports_ wins, even a dangling one. Without a link, COM1 to COM255 become ttyS(n-1),
    // so COM255 gives ttyS254; a number out of range, a leading zero, stray characters or a
    // missing prefix leave the name unchanged.
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"\\\\.\\COM7", (ports_ / "com7").string()},
        {"\\\\.\\COM9", (ports_ / "com9").string()},
        {"\\\\.\\COM1", "/dev/ttyS0"},
        {"\\\\.\\COM2", "/dev/ttyS1"},
        {"\\\\.\\COM255", "/dev/ttyS254"},
        {"\\\\.\\com3", "/dev/ttyS2"},
        {"\\\\.\\COM0", "\\\\.\\COM0"},
        {"\\\\.\\COM256", "\\\\.\\COM256"},
        {"\\\\.\\COM02", "\\\\.\\COM02"},
        {"\\\\.\\COM", "\\\\.\\COM"},
        {"\\\\.\\COM2x", "\\\\.\\COM2x"},
        {"COM2", "COM2"},
        {"/dev/pts/4", "/dev/pts/4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serial_port::resolve_name(c.name), c.expected) << c.name;
}

TEST_F(temp_config_home, link_opens_a_mapped_com_name)
{
    scripted_peer peer;
    fs::create_symlink(peer.path(), ports_ / "com12");
    serial_link link;
    ASSERT_EQ(link.open("\\\\.\\COM12"), 1);
    const unsigned char telegram[] = {0x06, 0x00, 0x80, 0x03, 0xE8, 0x03, 0x2C, 0x01};
    EXPECT_EQ(link.write(telegram, 8), 1);
    // The peer reads on its own thread, so this waits for the telegram to arrive.
    const auto received = peer.transcript_of(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], scripted_peer::bytes(telegram, telegram + 8));
    link.close();
}

TEST_F(temp_config_home, mapping_to_something_that_is_not_a_terminal_fails)
{
    const fs::path file = home_ / "plain-file";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    fs::create_symlink(file, ports_ / "com5");
    fs::create_symlink("/nowhere/at/all", ports_ / "com6");
    serial_link link;
    EXPECT_EQ(link.open("\\\\.\\COM5"), 0);
    // COM6 still resolves to its dangling link; it is the opening that fails.
    EXPECT_EQ(link.open("\\\\.\\COM6"), 0);
    EXPECT_EQ(link.handle, serial_port::invalid_handle);
}

} // namespace
