// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built verimo-sim program for a test: its own XDG_CONFIG_HOME,
// its output captured, signals sent, its exit awaited with a time bound.
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class sim_process {
public:
    sim_process(const std::string& config_home, std::vector<std::string> args)
    {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
            // A window (--view) opens off screen, never on the desktop running the tests.
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            args.insert(args.begin(), VERIMO_SIM_PROGRAM);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~sim_process()
    {
        if (pid_ > 0 && exit_code_ == still_running) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }
    sim_process(const sim_process&) = delete;
    sim_process& operator=(const sim_process&) = delete;

    void signal(int sig) { ::kill(pid_, sig); }
    pid_t pid() const { return pid_; }

    // The exit code, or still_running when it has not ended in time.
    int wait_exit(std::chrono::milliseconds within = std::chrono::milliseconds(5000))
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (exit_code_ == still_running && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return exit_code_;
    }
    // What it wrote, once it has ended.
    std::string out() const { return drain(out_); }
    std::string err() const { return drain(err_); }

    static constexpr int still_running = -1;

private:
    static std::string drain(int fd)
    {
        std::string text;
        char buffer[512];
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int exit_code_ = still_running;
};
