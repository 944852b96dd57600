// SPDX-License-Identifier: GPL-3.0-or-later
// The recording's file and its writer thread.
#include "reading_recorder.h"

#include "csv_row.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string failure_text(const char* what, const std::string& path, int error)
{
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

// The whole line reaches the file, or the error that stopped it.
int write_line(std::FILE* file, const std::string& line)
{
    errno = 0;
    if (std::fputs(line.c_str(), file) < 0 || std::fflush(file) != 0)
        return errno ? errno : EIO;
    return 0;
}

} // namespace

reading_recorder::opened reading_recorder::open(const std::string& path)
{
    if (path.empty())
        return {nullptr, "Cannot record readings: no file named"};
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return {nullptr, failure_text("Cannot create", path, errno ? errno : EIO)};
    if (const int error = write_line(file, csv_header())) {
        std::fclose(file);
        return {nullptr, failure_text("Cannot write to", path, error)};
    }
    return {std::shared_ptr<reading_recorder>(new reading_recorder(file, path)), {}};
}

reading_recorder::reading_recorder(std::FILE* file, std::string path)
    : file_(file), path_(std::move(path)), began_(std::chrono::steady_clock::now()), whole_bytes_(csv_header().size())
{
    writer_ = std::thread([this] { write_rows(); });
}

reading_recorder::~reading_recorder()
{
    {
        std::lock_guard guard(mutex_);
        ending_ = true;
    }
    rows_waiting_.notify_one();
    writer_.join();
    std::fclose(file_);
    // A row the disk took only in part goes again, so the file ends with a whole row.
    if (!failure_.empty()) {
        std::error_code ignored;
        std::filesystem::resize_file(path_, whole_bytes_, ignored);
    }
}

// The caller (a run's pass, under the log's lock) only queues: the row's text
// is made on the writing thread.
void reading_recorder::take(const reading_report& report)
{
    {
        std::lock_guard guard(mutex_);
        if (!failure_.empty())
            return;
        rows_.push_back(report);
    }
    rows_waiting_.notify_one();
}

// Rows left when the recording ends are written before the file closes.
void reading_recorder::write_rows()
{
    std::unique_lock guard(mutex_);
    for (;;) {
        rows_waiting_.wait(guard, [this] { return ending_ || !rows_.empty(); });
        if (rows_.empty())
            return;
        const reading_report report = rows_.front();
        rows_.pop_front();
        guard.unlock();
        const std::string row = csv_row(report, began_);
        const int error = write_line(file_, row);
        guard.lock();
        if (error) {
            failure_ = failure_text("Cannot write to", path_, error);
            rows_.clear();
            return;
        }
        ++written_;
        whole_bytes_ += row.size();
    }
}

std::string reading_recorder::failure() const
{
    std::lock_guard guard(mutex_);
    return failure_;
}

long reading_recorder::rows_written() const
{
    std::lock_guard guard(mutex_);
    return written_;
}
