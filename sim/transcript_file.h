// SPDX-License-Identifier: GPL-3.0-or-later
// The transcript file of verimo-sim: one line per telegram received, the
// milliseconds since the file was opened and the bytes in hex.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class transcript_file {
public:
    // Check is_open() afterwards.
    explicit transcript_file(const std::string& path);
    ~transcript_file();
    transcript_file(const transcript_file&) = delete;
    transcript_file& operator=(const transcript_file&) = delete;

    bool is_open() const { return file_ != nullptr; }
    void write(const std::vector<std::uint8_t>& telegram);

private:
    std::FILE* file_;
    std::chrono::steady_clock::time_point start_;
};
