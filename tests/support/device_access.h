// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for ports that will not open: a pseudo-terminal of the test's
// own whose mode it may change, and a scope in which this thread meets file
// modes as an unprivileged user does, also when the tests run as root.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

// A pseudo-terminal nobody else uses; its far end stays open while it lives.
class lone_pty {
public:
    lone_pty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            if (const char* name = ptsname(master_))
                path_ = name;
    }
    ~lone_pty()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    lone_pty(const lone_pty&) = delete;
    lone_pty& operator=(const lone_pty&) = delete;

    // Empty when no pseudo-terminal could be made.
    const std::string& path() const { return path_; }
    bool set_mode(mode_t mode) const { return ::chmod(path_.c_str(), mode) == 0; }
    // Gives the device to the serial ports' group, as a real port has it; only
    // root may, others keep the group their system gives (tty on most).
    bool give_to_serial_group() const
    {
        if (geteuid() != 0)
            return true;
        const group* dialout = getgrnam("dialout");
        return ::chown(path_.c_str(), static_cast<uid_t>(-1), dialout ? dialout->gr_gid : 20) == 0;
    }
    // The name of the group that owns the device.
    std::string group_name() const
    {
        struct stat st;
        if (::stat(path_.c_str(), &st) != 0)
            return "";
        const group* g = getgrgid(st.st_gid);
        return g ? g->gr_name : std::to_string(st.st_gid);
    }
    // Whether the caller's supplementary groups hold the device's group. Only
    // matters to root acting as nobody: an owner meets the owner's mode bits.
    bool in_supplementary_group() const
    {
        struct stat st;
        if (::stat(path_.c_str(), &st) != 0)
            return false;
        std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)) + 1);
        const int count = getgroups(static_cast<int>(groups.size()), groups.data());
        for (int i = 0; i < count; ++i)
            if (groups[static_cast<std::size_t>(i)] == st.st_gid)
                return true;
        return false;
    }

private:
    int master_ = -1;
    std::string path_;
};

// Root passes every mode check. While this lives, the calling thread opens
// files as the user nobody would (Linux keeps the filesystem user per thread,
// and leaving user 0 drops the file capabilities until it comes back).
// Other threads and unprivileged runs are unaffected.
class unprivileged_file_access {
public:
    static constexpr uid_t nobody = 65534;

    unprivileged_file_access()
    {
        if (geteuid() != 0)
            return;
        setfsgid(nobody);
        setfsuid(nobody);
        switched_ = true;
        // An invalid id changes nothing and tells the current one.
        works_ = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == nobody;
    }
    ~unprivileged_file_access()
    {
        if (!switched_)
            return;
        setfsuid(0);
        setfsgid(0);
    }
    unprivileged_file_access(const unprivileged_file_access&) = delete;
    unprivileged_file_access& operator=(const unprivileged_file_access&) = delete;

    // False when running as root and the switch was refused; modes then deny nothing.
    bool works() const { return works_; }

private:
    bool switched_ = false;
    bool works_ = true;
};
