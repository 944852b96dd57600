// SPDX-License-Identifier: GPL-3.0-or-later
// Reads that receive fewer bytes than asked, or all of them: one table for
// every test program that checks what such a read leaves in reply_buffer.
#pragma once

#include <ostream>
#include <vector>

struct partial_read_case {
    const char* name;
    int sent;  // bytes the far end sends
    int asked; // bytes the read asks for
};

inline void PrintTo(const partial_read_case& c, std::ostream* os)
{
    *os << c.name;
}

inline std::vector<partial_read_case> partial_read_cases()
{
    return {{"nothing", 0, 8}, {"six_of_eight", 6, 8}, {"all_eight", 8, 8}, {"longest_read", 63, 63}};
}
