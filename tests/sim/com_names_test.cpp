// SPDX-License-Identifier: GPL-3.0-or-later
// The one COM-name rule the port opener and the simulated brick's publisher share.
#include "com_names.h"

#include <gtest/gtest.h>

// Checks both directions of the name rule against fixed examples: a device path gives its port
// number, and a number gives a lower-case link name.
TEST(com_names, number_of_a_port_name)
{
    const struct {
        const char* name;
        // 0 means no valid port, so a leading zero, a fourth digit and a missing device prefix all
        // give it.
        int number;
    } cases[] = {
        {"\\\\.\\COM1", 1},   {"\\\\.\\COM255", 255}, {"\\\\.\\com12", 12}, {"\\\\.\\CoM7", 7},
        {"\\\\.\\COM0", 0},   {"\\\\.\\COM256", 0},   {"\\\\.\\COM07", 0},  {"\\\\.\\COM", 0},
        {"\\\\.\\COM1a", 0},  {"\\\\.\\COM1000", 0},  {"COM3", 0},          {"//./COM3", 0},
        {"/dev/ttyS0", 0},    {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(com_number(c.name), c.number) << c.name;
}

TEST(com_names, link_name_of_a_number)
{
    EXPECT_EQ(com_link_name(1), "com1");
    EXPECT_EQ(com_link_name(255), "com255");
    EXPECT_EQ(com_link_name(0), "");
    EXPECT_EQ(com_link_name(256), "");
    EXPECT_EQ(com_link_name(-3), "");
}
