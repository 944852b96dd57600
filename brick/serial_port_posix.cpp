// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on POSIX systems: termios for the line, poll() for the read
// timeouts, flock() and TIOCEXCL so that one port has one user; and the look,
// opening nothing, at where COM links lead and which serial devices are present.
#include "serial_port.h"
#include "read_deadline.h"

#include "com_names.h"

#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>
#include <vector>

namespace serial_port {

namespace {

using clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

int fd_of(handle_type h)
{
    return static_cast<int>(h);
}

std::string home_directory()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

bool speed_for(std::uint32_t baud_rate, speed_t* speed)
{
    static const struct {
        std::uint32_t rate;
        speed_t speed;
    } table[] = {
        {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    };
    for (const auto& row : table) {
        if (row.rate == baud_rate) {
            *speed = row.speed;
            return true;
        }
    }
    return false;
}

tcflag_t size_flag(std::uint8_t data_bits)
{
    switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// Parity in the platform-neutral coding: 0 none, 1 odd, 2 even, 3 mark, 4 space.
tcflag_t parity_flags(std::uint8_t parity)
{
    switch (parity) {
    case 1: return PARENB | PARODD;
    case 2: return PARENB;
#ifdef CMSPAR
    case 3: return PARENB | CMSPAR | PARODD;
    case 4: return PARENB | CMSPAR;
#endif
    default: return 0;
    }
}

// The fd must not be 0 (the link's "never opened") nor stand in for stdin..stderr.
int above_standard_streams(int fd)
{
    if (fd > 2)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

bool make_blocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

// Milliseconds left until the deadline, rounded up so poll never spins on 0.
int ms_until(clock::time_point deadline)
{
    const auto left = deadline - clock::now();
    if (left <= clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
}

} // namespace

std::string ports_directory()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base = config && *config ? std::string(config) : home_directory() + "/.config";
    return base + "/verimo/ports";
}

std::string resolve_name(const std::string& port_name)
{
    const int n = com_number(port_name);
    if (n == 0)
        return port_name;
    // A mapping that exists but dangles must fail, not fall through to another port.
    const std::string mapped = ports_directory() + "/" + com_link_name(n);
    struct stat st;
    if (lstat(mapped.c_str(), &st) == 0)
        return mapped;
    return "/dev/ttyS" + std::to_string(n - 1);
}

namespace {

// The group whose members may read and write the device; empty when joining
// a group would not let the user in (no group access, or the group root).
std::string group_to_join(const std::string& path)
{
    struct stat st;
    constexpr mode_t group_read_write = S_IRGRP | S_IWGRP;
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & group_read_write) != group_read_write || st.st_gid == 0)
        return "";
    std::vector<char> buffer(16384);
    group entry;
    group* found = nullptr;
    if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::to_string(st.st_gid); // usermod takes the number too
    return found->gr_name;
}

open_failure::reason reason_of(int error)
{
    using reason = open_failure::reason;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case EIO: // a serial port without hardware behind it, a pty whose other end is gone
        return reason::no_such_device;
    case EACCES:
    case EPERM:
        return reason::permission_denied;
    case EBUSY:
    case EWOULDBLOCK: // flock: another open holds the lock
        return reason::in_use;
    case ENOTTY:
    case EINVAL:
    case EISDIR:
        return reason::not_a_serial_device;
    default:
        return reason::other;
    }
}

// The kernel's tty drivers name each terminal's kind (/proc/tty/drivers: name,
// node, major, minors, kind). The link takes serial ports and the far ends of
// pseudo-terminals, on which a simulated brick is served; not the system's own
// terminals (/dev/tty, the console, /dev/ptmx, the virtual consoles), which
// raw mode would take from the user, nor anything that is no terminal.
bool is_link_terminal(dev_t device)
{
    std::ifstream drivers("/proc/tty/drivers");
    if (!drivers)
        return true; // no table to go by: the open's isatty still decides
    // Linear device numbers, as a driver's minors may run on into the next major.
    constexpr unsigned long long minors_per_major = 1ULL << 20;
    const unsigned long long number = major(device) * minors_per_major + minor(device);
    std::string line;
    while (std::getline(drivers, line)) {
        std::istringstream fields(line);
        std::string name, node, minors, kind;
        unsigned long long driver_major = 0;
        if (!(fields >> name >> node >> driver_major >> minors >> kind))
            continue;
        // The minors: "64" or "0-1048575".
        unsigned long long first = 0, last = 0;
        const char* begin = minors.data();
        const char* end = begin + minors.size();
        const auto [after_first, first_error] = std::from_chars(begin, end, first);
        last = first;
        if (first_error != std::errc{}
            || (after_first != end
                && (*after_first != '-' || std::from_chars(after_first + 1, end, last).ec != std::errc{})))
            continue;
        const unsigned long long base = driver_major * minors_per_major;
        if (number >= base + first && number <= base + last)
            return kind == "serial" || kind == "pty:slave";
    }
    return false;
}

// Connect's first check, made without opening: is the path a terminal the
// link takes? Something missing is left to the open, which says why.
bool unsuitable_terminal(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return !S_ISCHR(st.st_mode) || !is_link_terminal(st.st_rdev);
}

handle_type failed_open(open_failure& failure, const std::string& path, int error)
{
    failure.why = reason_of(error);
    failure.path = path;
    if (failure.why == open_failure::reason::permission_denied)
        failure.group = group_to_join(path);
    if (failure.why == open_failure::reason::other)
        failure.detail = std::strerror(error);
    return invalid_handle;
}

} // namespace

namespace {

// The names in a folder that begin with the prefix, sorted; none if it is missing.
std::vector<std::string> names_in(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The file a path finally leads to, so two names of one device compare equal.
std::string real_path(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return "";
    std::string text = resolved;
    std::free(resolved);
    return text;
}

std::vector<std::string> serial_devices(const std::string& device_dir)
{
    std::vector<std::string> found;
    const std::string by_id = device_dir + "/serial/by-id";
    for (const std::string& name : names_in(by_id, ""))
        found.push_back(by_id + "/" + name);
    for (const char* prefix : {"ttyUSB", "ttyACM", "rfcomm"})
        for (const std::string& name : names_in(device_dir, prefix))
            found.push_back(device_dir + "/" + name);
    return found;
}

} // namespace

namespace {

// What a link in the ports directory leads to, and whether Connect would open it.
mapped_port look_at_link(const std::string& link, int number)
{
    mapped_port port;
    port.number = number;
    port.link = link;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(port.link.c_str(), target, sizeof target - 1);
    port.target = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "(not a link)";
    struct stat st;
    port.exists = ::stat(port.link.c_str(), &st) == 0;
    port.terminal = port.exists && !unsuitable_terminal(port.link);
    port.may_open = port.terminal && ::access(port.link.c_str(), R_OK | W_OK) == 0;
    if (port.terminal && !port.may_open)
        port.group = group_to_join(port.link);
    return port;
}

std::string lower_case(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool by_number(const mapped_port& a, const mapped_port& b)
{
    return a.number < b.number;
}

} // namespace

port_survey survey_ports(const std::string& device_dir)
{
    port_survey survey;
    survey.ports_dir = ports_directory();
    struct stat folder;
    survey.ports_dir_exists = ::stat(survey.ports_dir.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
    survey.device_dir = device_dir;
    std::vector<std::string> taken; // the devices a COM name leads to
    for (const std::string& name : names_in(survey.ports_dir, "")) {
        const int n = com_number("\\\\.\\COM" + name.substr(std::min<std::size_t>(3, name.size())));
        // COM names are any case in the window's terms, their links lower case only.
        if (n == 0 || com_link_name(n) != lower_case(name))
            continue;
        const mapped_port port = look_at_link(survey.ports_dir + "/" + name, n);
        if (port.exists)
            taken.push_back(real_path(port.link));
        (name == com_link_name(n) ? survey.mapped : survey.misnamed).push_back(port);
    }
    std::sort(survey.mapped.begin(), survey.mapped.end(), by_number);
    std::sort(survey.misnamed.begin(), survey.misnamed.end(), by_number);
    // A device shows once, by its first name: a stable by-id link before the kernel's name.
    for (const std::string& device : serial_devices(device_dir)) {
        const std::string real = real_path(device);
        if (real.empty() || std::find(taken.begin(), taken.end(), real) != taken.end())
            continue;
        taken.push_back(real);
        survey.unmapped.push_back(device);
    }
    return survey;
}

handle_type open_device(const std::string& port_name, open_failure* failure)
{
    open_failure ignored;
    open_failure& why = failure ? *failure : ignored;
    const std::string path = resolve_name(port_name);
    why = open_failure{};
    if (unsuitable_terminal(path))
        return failed_open(why, path, ENOTTY);
    // Non-blocking while opening, so missing modem lines cannot hang the open.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd == -1)
        return failed_open(why, path, errno);
    fd = above_standard_streams(fd);
    if (fd == -1)
        return failed_open(why, path, errno);
    // flock also refuses a second open within this process, and binds root,
    // whom TIOCEXCL lets through.
    const bool usable = isatty(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0 && make_blocking(fd);
    if (!usable) {
        const int error = errno;
        ::close(fd);
        return failed_open(why, path, error);
    }
    ioctl(fd, TIOCEXCL);
    return fd;
}

bool apply_timeouts(handle_type, const timeouts&)
{
    return true;
}

bool apply_line_settings(handle_type h, const line_settings& s)
{
    const int fd = fd_of(h);
    termios tio{};
    speed_t speed;
    if (tcgetattr(fd, &tio) == -1 || !speed_for(s.baud_rate, &speed))
        return false;

    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
#ifdef CMSPAR
    tio.c_cflag &= ~CMSPAR;
#endif
    tio.c_cflag |= CLOCAL | CREAD | size_flag(s.data_bits) | parity_flags(s.parity);
    if (s.stop_bits != 0)
        tio.c_cflag |= CSTOPB;
    if (s.flow_control != 0)
        tio.c_cflag |= CRTSCTS;
    // Reads never block in read(); poll() does the timing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

namespace {

// Errors with which the kernel says the line hung up or the device is gone.
bool is_loss(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

io_status status_of(int error)
{
    return is_loss(error) ? io_status::lost : io_status::failed;
}

constexpr short hang_up_events = POLLHUP | POLLERR | POLLNVAL;

} // namespace

io_status write_bytes(handle_type h, const unsigned char* data, std::uint32_t count, std::uint32_t* written)
{
    const int fd = fd_of(h);
    std::uint32_t done = 0;
    io_status status = io_status::ok;
    while (done < count) {
        const ssize_t n = ::write(fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::uint32_t>(n);
        } else if (n == -1 && errno == EINTR) {
            continue;
        } else {
            status = n == -1 ? status_of(errno) : io_status::failed;
            break;
        }
    }
    *written = done;
    return status;
}

io_status read_bytes(handle_type h, const read_limits& limits, unsigned char* data, std::uint32_t count,
                     std::uint32_t* received)
{
    const int fd = fd_of(h);
    const auto start = clock::now();
    auto last_byte = start;
    std::uint32_t got = 0;
    io_status status = io_status::ok;
    while (got < count) {
        const auto deadline = next_deadline(limits, start, got, last_byte);
        const int wait_ms = deadline == clock::time_point::max() ? -1 : ms_until(deadline);
        if (wait_ms == 0)
            break;

        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, wait_ms);
        if (ready == 0 || (ready == -1 && errno == EINTR))
            continue;
        if (ready == -1) {
            status = status_of(errno);
            break;
        }
        // Bytes that came before a hang-up are read first; the read then says the line is gone.
        if (!(p.revents & POLLIN)) {
            status = io_status::lost;
            break;
        }
        const ssize_t n = ::read(fd, data + got, count - got);
        if (n == -1 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n == -1) {
            status = status_of(errno);
            break;
        }
        if (n == 0) { // readable yet empty: the far end is gone
            status = io_status::lost;
            break;
        }
        got += static_cast<std::uint32_t>(n);
        last_byte = clock::now();
    }
    *received = got;
    return status;
}

bool line_present(handle_type h)
{
    // No events asked for: the hang-up events are reported regardless, and
    // waiting input is left alone.
    pollfd p{fd_of(h), 0, 0};
    int ready;
    do
        ready = poll(&p, 1, 0);
    while (ready == -1 && errno == EINTR);
    return !(ready > 0 && (p.revents & hang_up_events));
}

void discard_input(handle_type h)
{
    tcflush(fd_of(h), TCIFLUSH);
}

bool writable_within(handle_type h, std::uint32_t bound_ms)
{
    pollfd p{fd_of(h), POLLOUT, 0};
    int ready;
    do
        ready = poll(&p, 1, static_cast<int>(bound_ms));
    while (ready == -1 && errno == EINTR);
    return ready > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

// Only async-signal-safe calls: the last-resort stops drain with it. The
// driver's count of bytes it still holds falls to 0 as they go out; tcdrain
// then waits only for the last character or so the hardware still sends.
bool drain_output(handle_type h, std::uint32_t bound_ms)
{
    const int fd = fd_of(h);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int waiting = 0;
        if (ioctl(fd, TIOCOUTQ, &waiting) == -1)
            return false;
        if (waiting <= 0)
            return tcdrain(fd) == 0;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long spent_ms =
            (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
        if (spent_ms >= bound_ms)
            return false;
        const timespec pause{0, 1000000L};
        nanosleep(&pause, nullptr);
    }
}

bool close_device(handle_type h)
{
    const int fd = fd_of(h);
    // The exclusive flag outlives this fd on a pseudo-terminal; clear it so the
    // port can be opened again.
    ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0;
}

} // namespace serial_port
