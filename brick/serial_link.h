// The one serial link of the process: carries telegrams to the brick and
// copies each reply into reply_buffer. It knows nothing of what the bytes mean.
#pragma once

#include "reply_buffer.h"
#include "serial_port.h"

#include <cstdint>
#include <mutex>

class serial_link {
public:
    serial_port::handle_type handle = 0;
    unsigned char transmit_area[64] = {};
    std::uint32_t byte_count = 0;
    serial_port::timeouts timeouts;
    serial_port::line_settings line_settings;

    int open(const char* port_name);
    int open(const char* port_name, int timeout_ms, std::uint8_t data_bits, int baud_rate, std::uint8_t parity);
    int write(const unsigned char* bytes, int count);
    unsigned char* read(int count);
    int close();

    bool is_open() const;
    // Why the last open failed; reason none after a successful one.
    const serial_port::open_failure& last_open_failure() const { return last_open_failure_; }
    // Drops input a late reply left waiting, so it cannot shift the next reply.
    void discard_input();

    // Re-entrant: a device operation holds it over write, read and decoding.
    std::recursive_mutex& lock() { return mutex_; }

private:
    mutable std::recursive_mutex mutex_;
    serial_port::open_failure last_open_failure_;
};
