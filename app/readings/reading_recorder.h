// SPDX-License-Identifier: GPL-3.0-or-later
// A recording of every reading to a CSV file. Rows are queued by whoever
// reports them and written by a thread of the recorder's own, each whole
// and flushed at once, so neither a drive run nor the window waits for the
// disk and a crash loses at most the row being written.
#pragma once

#include "reading_log.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class reading_recorder : public reading_sink {
public:
    struct opened {
        std::shared_ptr<reading_recorder> recorder; // none when the file could not be written
        std::string error;                          // why, in words, naming the file
    };
    // Creates or truncates the file and writes the header; a file that cannot
    // be opened or written is answered here, before any reading is taken.
    static opened open(const std::string& path);

    ~reading_recorder() override;
    reading_recorder(const reading_recorder&) = delete;
    reading_recorder& operator=(const reading_recorder&) = delete;

    void take(const reading_report& report) override;
    // Why writing stopped, once a row could not be written; empty while it goes on.
    std::string failure() const;
    // Rows written so far (the header not counted).
    long rows_written() const;

private:
    reading_recorder(std::FILE* file, std::string path);
    void write_rows();

    std::FILE* const file_;
    const std::string path_;
    const std::chrono::steady_clock::time_point began_;
    mutable std::mutex mutex_;
    std::condition_variable rows_waiting_;
    // The readings still to be written, as reported.
    std::deque<reading_report> rows_;
    std::string failure_;
    long written_ = 0;
    // The header and the rows written whole: a row cut short by a full disk is cut off at close.
    std::uintmax_t whole_bytes_ = 0;
    bool ending_ = false;
    std::thread writer_;
};
