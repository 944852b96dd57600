// The serial link: timeouts, line settings, the transmit area and the copy of
// every reply into reply_buffer. The port itself is reached through serial_port.
#include "serial_link.h"

#include <cstring>

namespace {

constexpr int transmit_area_size = sizeof(serial_link::transmit_area);
// The bytes read and the zero written after them must fit reply_buffer.
constexpr int largest_read = reply_buffer_size - 1;

void put_error_text()
{
    std::memcpy(reply_buffer, "error", 6);
}

} // namespace

int serial_link::open(const char* port_name)
{
    return open(port_name, 200, 8, 19200, 0);
}

int serial_link::open(const char* port_name, int timeout_ms, std::uint8_t data_bits, int baud_rate,
                      std::uint8_t parity)
{
    std::lock_guard guard(mutex_);
    handle = serial_port::open_device(port_name ? port_name : "");
    if (handle == serial_port::invalid_handle)
        return 0;

    // Only these three are ever set; the rest of the record keeps its zeros:
    // one stop bit, no flow control.
    line_settings.data_bits = data_bits;
    line_settings.baud_rate = static_cast<std::uint32_t>(baud_rate);
    line_settings.parity = parity;

    const auto t = static_cast<std::uint32_t>(timeout_ms);
    timeouts.read_interval = t;
    timeouts.read_total_multiplier = t;
    timeouts.read_total_constant = t;

    // A port that refuses a setting still counts as opened.
    serial_port::apply_timeouts(handle, timeouts);
    serial_port::apply_line_settings(handle, line_settings);
    return 1;
}

int serial_link::write(const unsigned char* bytes, int count)
{
    std::lock_guard guard(mutex_);
    if (!is_open() || count < 1 || count > transmit_area_size)
        return 0;
    std::memcpy(transmit_area, bytes, static_cast<std::size_t>(count));
    std::uint32_t written = 0;
    const auto status =
        serial_port::write_bytes(handle, transmit_area, static_cast<std::uint32_t>(count), &written);
    byte_count = written;
    return status == serial_port::io_status::ok ? 1 : 0;
}

// Up to count bytes; the whole read ends by the total bound, and once the
// first byte is in, on a gap between two bytes.
unsigned char* serial_link::read(int count)
{
    std::lock_guard guard(mutex_);
    byte_count = 0;
    reply_buffer[0] = 0;
    if (count > largest_read)
        count = largest_read;
    if (!is_open() || count < 1) {
        put_error_text();
        return reply_buffer;
    }

    const std::uint32_t total = timeouts.read_total_multiplier * static_cast<std::uint32_t>(count)
        + timeouts.read_total_constant;
    const serial_port::read_limits limits{total, timeouts.read_interval, total};
    std::uint32_t received = 0;
    const auto status =
        serial_port::read_bytes(handle, limits, transmit_area, static_cast<std::uint32_t>(count), &received);
    if (status != serial_port::io_status::ok) {
        put_error_text();
        return reply_buffer;
    }
    byte_count = received;
    std::memcpy(reply_buffer, transmit_area, received);
    reply_buffer[received] = 0;
    return reply_buffer;
}

int serial_link::close()
{
    std::lock_guard guard(mutex_);
    if (!is_open())
        return 0;
    serial_port::close_device(handle);
    handle = serial_port::invalid_handle;
    return 1;
}

bool serial_link::is_open() const
{
    std::lock_guard guard(mutex_);
    return handle != 0 && handle != serial_port::invalid_handle;
}

void serial_link::discard_input()
{
    std::lock_guard guard(mutex_);
    if (is_open())
        serial_port::discard_input(handle);
}
