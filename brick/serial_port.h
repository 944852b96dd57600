// SPDX-License-Identifier: GPL-3.0-or-later
// The platform side of the serial link: one file per platform implements
// these calls (serial_port_posix.cpp, serial_port_win32.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace serial_port {

// An open device; 0 before the first open, invalid_handle after a failed open or close.
using handle_type = std::intptr_t;
constexpr handle_type invalid_handle = -1;

struct timeouts {
    std::uint32_t read_interval = 0;          // ms between two bytes, counted from the first byte
    std::uint32_t read_total_multiplier = 0;  // ms per byte asked for
    std::uint32_t read_total_constant = 0;    // ms added to the total
    std::uint32_t write_total_multiplier = 0; // 0: no write timeout
    std::uint32_t write_total_constant = 0;
};

struct line_settings {
    std::uint32_t baud_rate = 0;
    std::uint8_t data_bits = 0;
    std::uint8_t parity = 0;    // 0 none, 1 odd, 2 even
    std::uint8_t stop_bits = 0; // 0 one stop bit
    std::uint8_t flow_control = 0; // 0 none
};

// How one platform call ended; lost: the line hung up or the device went away.
enum class io_status { ok, failed, lost };

// Bounds of one read call in milliseconds; 0 leaves that bound off.
struct read_limits {
    std::uint32_t first_byte_ms = 0; // the first byte must come within this
    std::uint32_t gap_ms = 0;        // then each next byte within this of the one before
    std::uint32_t total_ms = 0;      // the whole call never lasts longer than this
};

// Where COM names are mapped to devices on this platform
// ($XDG_CONFIG_HOME/verimo/ports, else ~/.config/verimo/ports).
std::string ports_directory();
// The device path a port name stands for on this platform: "\\.\COMn" is the
// link "comn" in ports_directory(), else /dev/ttyS<n-1>; other names are paths.
std::string resolve_name(const std::string& port_name);

// A COM name that leads somewhere.
struct mapped_port {
    int number = 0;        // n of COMn
    std::string link;      // its link in ports_directory(); empty where the system names its ports itself
    std::string target;    // where it leads: the link's text, or the system's device name
    bool exists = false;   // something is there
    bool terminal = false; // a serial port or pseudo-terminal, as Connect takes (else "Not a serial device")
    bool may_open = false; // a terminal this user may read and write
    std::string group;     // a terminal this user may not open: the group whose members may, if joining one would help
};

// Where COM names lead and which serial devices are present with no COM name
// leading to them, for the user to map one.
struct port_survey {
    std::string ports_dir;             // where COM links are made; empty where the system names ports
    bool ports_dir_exists = false;
    std::string device_dir;            // where serial devices were looked for
    std::vector<mapped_port> mapped;   // by number
    std::vector<mapped_port> misnamed; // links named comn but for the case ("COM9"), which no COM name opens
    std::vector<std::string> unmapped; // device paths, stable names (by-id) first
};

// Looks at the ports directory and at the serial devices under device_dir
// (serial/by-id/*, ttyUSB*, ttyACM*, rfcomm*); where the system names its
// ports itself (Windows), lists the COM ports present and ignores device_dir.
// Opens nothing: what it says of a target is what open_device checks first.
port_survey survey_ports(const std::string& device_dir = "/dev");

// Why a device did not open, in terms the user can act on.
struct open_failure {
    enum class reason { none, no_such_device, permission_denied, in_use, not_a_serial_device, other } why = reason::none;
    std::string path;   // the device path tried
    std::string group;  // permission_denied: the group whose members may open it; empty if none would help
    std::string detail; // other: the system's own words
};

// Opens an existing serial device (never creates one) for reading and
// writing, exclusively. Returns invalid_handle on failure and, given a
// failure record, says why there (a success leaves reason::none).
handle_type open_device(const std::string& port_name, open_failure* failure = nullptr);
// The timeouts the link was opened with. Each read_bytes call is still
// bounded by its own limits alone.
bool apply_timeouts(handle_type h, const timeouts& t);
bool apply_line_settings(handle_type h, const line_settings& s);
// Synchronous write; *written gets the count the device took. On POSIX
// async-signal-safe, for the last-resort stops a crash still sends.
io_status write_bytes(handle_type h, const unsigned char* data, std::uint32_t count, std::uint32_t* written);
// Reads up to count bytes within the limits; *received gets the count that
// arrived (also when the call ends failed or lost). A bound running out is
// not a failure: the call ends ok with the bytes that came.
io_status read_bytes(handle_type h, const read_limits& limits, unsigned char* data, std::uint32_t count,
                     std::uint32_t* received);
// Never blocks, sends and reads nothing: false once the line hung up or the device went away.
bool line_present(handle_type h);
// Drops bytes that arrived and were not read yet.
void discard_input(handle_type h);
// Waits up to bound_ms until the device takes output without blocking, so a
// last-resort write never hangs on a stuck device. On POSIX async-signal-safe.
bool writable_within(handle_type h, std::uint32_t bound_ms);
// Waits until the device has sent the output it holds, at most bound_ms: a
// USB adapter's driver may drop what it still holds when the port closes, and
// an unbounded wait would let a stuck device hold the program's end. True
// when the output went out. On POSIX async-signal-safe.
bool drain_output(handle_type h, std::uint32_t bound_ms);
bool close_device(handle_type h);

} // namespace serial_port
