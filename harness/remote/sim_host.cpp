// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick for the window's tests that run as Windows programs
// under Wine (remote_sim.h): a Linux program serving one brick per connection
// on a pseudo-terminal that it publishes as COMn in the ports directory, which
// scripts/test --windows points at the Wine prefix's dosdevices folder, where
// Wine looks COM names up. The test tells the brick what to do over a local
// TCP connection, one line each way:
//   serve OPTIONS...            (first; sim_options_text.h) -> ok
//   publish_as COMn             -> ok | refused MESSAGE
//   publish_port N DEVICE       the link comN made to lead to DEVICE -> ok
//   hang_up | come_back | clear_transcript | set_NAME ARGS... | cut_replies_after A N -> ok
//   motor_power PORT | block_tacho_count | telegram_count -> NUMBER
//   transcript                  -> the telegrams in hex, separated by commas
//   note_exchanges -> ok; exchanges_noted -> code:received:replied:count, separated by commas
// Closing the connection ends the brick and withdraws its COM names.
// Usage: sim_host PORT_FILE   (listens on 127.0.0.1, writes the port number there)
#include "brick_plays.h"
#include "hex_bytes.h"
#include "port_link.h"
#include "serial_port.h"
#include "sim_options_text.h"
#include "sim_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line from the connection, without its line end; false once it closed.
bool read_line(int fd, std::string& buffer, std::string& line)
{
    while (true) {
        const auto end = buffer.find('\n');
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return true;
        }
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, std::size_t(n));
    }
}

bool write_line(int fd, std::string line)
{
    line += '\n';
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

std::vector<int> numbers(const std::string& text)
{
    std::vector<int> values;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(std::stoi(item));
    return values;
}

// One test's brick, for as long as its connection lasts.
class session {
public:
    explicit session(const sim_options& options) : server_(options) {}
    ~session()
    {
        server_.stop();
        for (const std::string& link : links_)
            std::filesystem::remove(link);
    }

    std::string answer(const std::string& command, std::istringstream& args)
    {
        sim_brick& brick = server_.brick();
        int a = 0, b = 0;
        std::string text;
        if (command == "publish_as") {
            args >> text;
            const port_link::result r = server_.publish_as(text);
            return r.published ? "ok" : "refused " + r.message;
        }
        if (command == "publish_port") {
            args >> a >> text;
            const std::string link = serial_port::ports_directory() + "/com" + std::to_string(a);
            std::filesystem::remove(link);
            std::error_code error;
            std::filesystem::create_symlink(text, link, error);
            links_.push_back(link);
            return error ? "refused " + error.message() : "ok";
        }
        if (command == "hang_up")
            return server_.hang_up(), "ok";
        if (command == "come_back")
            return server_.come_back(), "ok";
        if (command == "motor_power")
            return args >> a, std::to_string(brick.motor_power(a));
        if (command == "block_tacho_count")
            return std::to_string(brick.block_tacho_count());
        if (command == "telegram_count")
            return std::to_string(brick.telegram_count());
        if (command == "clear_transcript")
            return brick.clear_transcript(), "ok";
        if (command == "note_exchanges")
            return notes_ = ::note_exchanges(brick), "ok";
        if (command == "exchanges_noted") {
            for (const noted_exchange& e : notes_ ? notes_->taken() : std::vector<noted_exchange>{}) {
                std::ostringstream item;
                item.precision(17);
                item << e.code << ':' << e.received_ms << ':' << e.replied_ms << ':' << e.count;
                text += (text.empty() ? "" : ",") + item.str();
            }
            return text;
        }
        if (command == "handle") {
            args >> text;
            return brick.handle(bytes_of_hex(text)), "ok";
        }
        if (command == "transcript") {
            for (const sim_brick::bytes& telegram : brick.transcript())
                text += (text.empty() ? "" : ",") + hex_of(telegram);
            return text;
        }
        static const std::map<std::string, std::function<void(sim_brick&, int, int)>> setters = {
            {"set_battery", [](sim_brick& s, int v, int) { s.set_battery(v); }},
            {"set_silent", [](sim_brick& s, int v, int) { s.set_silent(v != 0); }},
            {"set_deaf", [](sim_brick& s, int v, int) { s.set_deaf(v != 0); }},
            {"set_reply_delay", [](sim_brick& s, int v, int) { s.set_reply_delay(v); }},
            {"set_cut_replies", [](sim_brick& s, int v, int) { s.set_cut_replies(v); }},
            {"set_silent_after", [](sim_brick& s, int v, int) { s.set_silent_after(v); }},
            {"set_hangup_after", [](sim_brick& s, int v, int) { s.set_hangup_after(v); }},
            {"set_stray_bytes", [](sim_brick& s, int v, int) { s.set_stray_bytes(v); }},
            {"set_stay_busy", [](sim_brick& s, int v, int) { s.set_stay_busy(v != 0); }},
            {"set_garbage", [](sim_brick& s, int v, int) { s.set_garbage(v != 0); }},
            {"set_busy_polls", [](sim_brick& s, int v, int) { s.set_busy_polls(v); }},
            {"set_measure_ms", [](sim_brick& s, int v, int) { s.set_measure_ms(v); }},
            {"set_line_rate", [](sim_brick& s, int v, int) { s.set_line_rate(v); }},
            {"cut_replies_after", [](sim_brick& s, int answered, int n) { cut_replies_after(s, answered, n); }},
            {"set_block_tacho_count", [](sim_brick& s, int port, int v) { s.set_block_tacho_count(port, v); }},
        };
        if (command == "set_readings") {
            args >> a >> text;
            brick.set_readings(a, text == "-" ? std::vector<int>{} : numbers(text));
            return "ok";
        }
        const auto setter = setters.find(command);
        if (setter == setters.end())
            return "unknown " + command;
        args >> a >> b;
        setter->second(brick, a, b);
        return "ok";
    }

private:
    sim_server server_;
    std::vector<std::string> links_;
    std::shared_ptr<exchange_notes> notes_;
};

void serve_connection(int fd)
{
    std::string buffer, line;
    std::unique_ptr<session> brick;
    while (read_line(fd, buffer, line)) {
        std::istringstream args(line);
        std::string command;
        args >> command;
        std::string reply;
        if (command == "serve") {
            std::string rest;
            std::getline(args, rest);
            const std::optional<sim_options> options = options_from_text(rest);
            brick.reset();
            if (options)
                brick = std::make_unique<session>(*options);
            reply = options ? "ok" : "refused options " + rest;
        } else if (!brick) {
            reply = "refused: serve first";
        } else {
            try {
                reply = brick->answer(command, args);
            } catch (const std::exception& error) {
                reply = std::string("refused ") + error.what();
            }
        }
        if (!write_line(fd, reply))
            break;
    }
    // The test waits for the close: by then the brick has gone and its names too.
    brick.reset();
    close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sim_host PORT_FILE\n");
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("sim_host");
        return 1;
    }
    {
        std::ofstream(std::string(argv[1]) + ".part") << ntohs(address.sin_port) << '\n';
        std::filesystem::rename(std::string(argv[1]) + ".part", argv[1]);
    }
    // One test program at a time, one fixture after the other.
    while (true) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0)
            serve_connection(fd);
    }
}
