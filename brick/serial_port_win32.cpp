// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on Windows: CreateFileA of the COM name as given, the line
// through SetCommState, and reads timed by SetCommTimeouts one short wait at
// a time, so each bound of a read holds exactly and a hang-up ends it; the COM
// ports present, from QueryDosDevice.
#include "serial_port.h"
#include "read_deadline.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace serial_port {

namespace {

using clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest single wait for input; a line that hangs up during a read is
// noticed within it, as a blocked ReadFile is not woken by a hang-up everywhere.
constexpr DWORD longest_wait_ms = 100;

HANDLE handle_of(handle_type h)
{
    return reinterpret_cast<HANDLE>(h);
}

// Errors with which a port says the line hung up or the device went away
// (unplugged adapter, dropped wireless link, a driver that gave up).
bool is_loss(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_HANDLE_EOF:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BROKEN_PIPE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_IO_DEVICE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
        return true;
    default:
        return false;
    }
}

io_status status_of_last_error()
{
    return is_loss(GetLastError()) ? io_status::lost : io_status::failed;
}

// Bytes that arrived and wait to be read; false when the port no longer answers.
bool input_waiting(HANDLE h, DWORD* count)
{
    DWORD errors = 0;
    COMSTAT state{};
    if (!ClearCommError(h, &errors, &state))
        return false;
    *count = state.cbInQue;
    return true;
}

bool read_call(HANDLE h, COMMTIMEOUTS timeouts, unsigned char* data, DWORD count, DWORD* got)
{
    *got = 0;
    return SetCommTimeouts(h, &timeouts) && ReadFile(h, data, count, got, nullptr);
}

// Takes what has arrived, without waiting.
bool take_waiting(HANDLE h, unsigned char* data, DWORD count, DWORD* got)
{
    return read_call(h, COMMTIMEOUTS{MAXDWORD, 0, 0, 0, 0}, data, count, got);
}

// Waits up to wait_ms for one byte.
bool wait_for_byte(HANDLE h, DWORD wait_ms, unsigned char* data, DWORD* got)
{
    return read_call(h, COMMTIMEOUTS{0, 0, wait_ms, 0, 0}, data, 1, got);
}

// Milliseconds of the next wait: up to the deadline, rounded up so a wait is
// never 0 (which SetCommTimeouts would take as "no bound"), at most longest_wait_ms.
DWORD next_wait_ms(clock::time_point deadline, clock::time_point now)
{
    if (deadline == clock::time_point::max())
        return longest_wait_ms;
    const auto left = std::chrono::ceil<milliseconds>(deadline - now).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 1, longest_wait_ms));
}

} // namespace

std::string ports_directory()
{
    // COM names are the system's own; nothing maps them.
    return "";
}

std::string resolve_name(const std::string& port_name)
{
    return port_name;
}

namespace {

// The reason in the user's terms; on Windows an open port refuses a second
// opener with "access denied".
open_failure::reason reason_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return open_failure::reason::no_such_device;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return open_failure::reason::in_use;
    default: return open_failure::reason::other;
    }
}

handle_type failed_open(open_failure* failure, const std::string& path, open_failure::reason why, DWORD error)
{
    if (failure) {
        *failure = {};
        failure->why = why;
        failure->path = path;
        if (why == open_failure::reason::other)
            failure->detail = "Windows error " + std::to_string(error);
    }
    return invalid_handle;
}

} // namespace

port_survey survey_ports(const std::string&)
{
    // Every COM port the system knows, with the device behind its name.
    port_survey survey;
    for (int n = 1; n <= 255; ++n) {
        const std::string name = "COM" + std::to_string(n);
        char target[512];
        if (QueryDosDeviceA(name.c_str(), target, sizeof target) == 0)
            continue;
        mapped_port port;
        port.number = n;
        port.target = target;
        port.exists = true;
        port.terminal = true; // the system names only its serial ports COMn
        // Every user may open the system's COM ports; opening one to make sure
        // would disturb the program that holds it.
        port.may_open = true;
        survey.mapped.push_back(port);
    }
    return survey;
}

handle_type open_device(const std::string& port_name, open_failure* failure)
{
    if (failure)
        *failure = {};
    const HANDLE h = CreateFileA(port_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return failed_open(failure, port_name, reason_of(error), error);
    }
    // A plain file or another kind of device under that name is no port.
    DCB state{};
    state.DCBlength = sizeof state;
    if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &state)) {
        CloseHandle(h);
        return failed_open(failure, port_name, open_failure::reason::not_a_serial_device, 0);
    }
    return reinterpret_cast<handle_type>(h);
}

bool apply_timeouts(handle_type h, const timeouts& t)
{
    COMMTIMEOUTS c{t.read_interval, t.read_total_multiplier, t.read_total_constant, t.write_total_multiplier,
                   t.write_total_constant};
    return SetCommTimeouts(handle_of(h), &c) != 0;
}

bool apply_line_settings(handle_type h, const line_settings& s)
{
    // Built whole rather than read from the port, so nothing a previous user
    // of the port left (flow control, abort on error) carries over.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = s.baud_rate;
    dcb.fBinary = TRUE; // Windows knows no other mode
    dcb.fParity = s.parity != 0;
    dcb.Parity = s.parity;      // the same coding: 0 none, 1 odd, 2 even, 3 mark, 4 space
    dcb.ByteSize = s.data_bits;
    dcb.StopBits = s.stop_bits; // the same coding: 0 one, 1 one and a half, 2 two
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (s.flow_control != 0) {
        dcb.fOutxCtsFlow = TRUE;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    }
    // Never used without XON/XOFF, yet SetCommState refuses equal characters.
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return SetCommState(handle_of(h), &dcb) != 0;
}

io_status write_bytes(handle_type h, const unsigned char* data, std::uint32_t count, std::uint32_t* written)
{
    DWORD done = 0;
    const BOOL ok = WriteFile(handle_of(h), data, count, &done, nullptr);
    *written = done;
    return ok ? io_status::ok : status_of_last_error();
}

io_status read_bytes(handle_type h, const read_limits& limits, unsigned char* data, std::uint32_t count,
                     std::uint32_t* received)
{
    const HANDLE port = handle_of(h);
    const auto start = clock::now();
    auto last_byte = start;
    std::uint32_t got = 0;
    io_status status = io_status::ok;
    while (got < count) {
        const auto now = clock::now();
        const auto deadline = next_deadline(limits, start, got, last_byte);
        if (deadline <= now)
            break;

        DWORD waiting = 0;
        if (!input_waiting(port, &waiting)) {
            status = status_of_last_error();
            break;
        }
        DWORD n = 0;
        const bool ok = waiting > 0 ? take_waiting(port, data + got, std::min<DWORD>(waiting, count - got), &n)
                                    : wait_for_byte(port, next_wait_ms(deadline, now), data + got, &n);
        if (!ok) {
            status = status_of_last_error();
            break;
        }
        if (n > 0) {
            got += n;
            last_byte = clock::now();
        }
    }
    *received = got;
    return status;
}

bool line_present(handle_type h)
{
    // Reads the port's error and queue state only; waiting input stays.
    DWORD waiting = 0;
    return input_waiting(handle_of(h), &waiting);
}

void discard_input(handle_type h)
{
    PurgeComm(handle_of(h), PURGE_RXCLEAR);
}

namespace {

DWORD WINAPI flush_port(LPVOID port)
{
    return FlushFileBuffers(static_cast<HANDLE>(port)) ? 0 : 1;
}

} // namespace

// A serial port offers no wait for room to write here: a last-resort
// WriteFile of a few bytes goes out as the driver takes it.
bool writable_within(handle_type, std::uint32_t)
{
    return true;
}

// FlushFileBuffers waits as long as the device takes; on a thread of its own
// the wait is cut at the bound.
bool drain_output(handle_type h, std::uint32_t bound_ms)
{
    HANDLE flusher = CreateThread(nullptr, 0, flush_port, handle_of(h), 0, nullptr);
    if (!flusher)
        return false;
    const bool done = WaitForSingleObject(flusher, bound_ms) == WAIT_OBJECT_0;
    if (!done)
        CancelSynchronousIo(flusher);
    DWORD result = 1;
    GetExitCodeThread(flusher, &result);
    CloseHandle(flusher);
    return done && result == 0;
}

bool close_device(handle_type h)
{
    return CloseHandle(handle_of(h)) != 0;
}

} // namespace serial_port
