// SPDX-License-Identifier: GPL-3.0-or-later
// Lines are flushed at once, so the file can be followed while the brick serves.
#include "transcript_file.h"

#include "sim_codes.h"

transcript_file::transcript_file(const std::string& path)
    : file_(std::fopen(path.c_str(), "w")), start_(std::chrono::steady_clock::now())
{
}

transcript_file::~transcript_file()
{
    if (file_)
        std::fclose(file_);
}

void transcript_file::write(const std::vector<std::uint8_t>& telegram)
{
    if (!file_)
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    std::fprintf(file_, "%8lld ms  %s\n", static_cast<long long>(ms.count()),
                 sim_codes::hex_text(telegram).c_str());
    std::fflush(file_);
}
