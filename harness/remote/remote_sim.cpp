// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows side of the simulated brick served from Linux: Winsock lines
// to sim_host, which answers each with one line.
#include "remote_sim.h"

#include "brick_plays.h"
#include "hex_bytes.h"
#include "sim_options_text.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Yields a connected socket or INVALID_SOCKET. Failure is printed, not thrown, and the callers
// carry on with the invalid value, on which each ask() returns an empty answer.
SOCKET connect_to_host()
{
    // A function-local static is initialised once per process, so later fixtures reuse the first
    // WSAStartup result.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    const char* port = std::getenv("VERIMO_SIM_HOST");
    if (!started || !port) {
        std::fprintf(stderr, "remote_sim: no simulated brick: run these tests through scripts/test --windows\n");
        return INVALID_SOCKET;
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
    // sim_host binds to the loopback address alone, so no other address would reach it.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "remote_sim: cannot reach the simulated brick on port %s\n", port);
        if (s != INVALID_SOCKET)
            closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// {50, 35} becomes "50,35". An empty list becomes "-" because sim_host splits the line at blanks
// and would find no word there; it turns "-" back into an empty list.
std::string join(const std::vector<int>& values)
{
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    return text.empty() ? "-" : text;
}

} // namespace

std::string remote_sim_brick::ask(const std::string& line)
{
    // Held from the send to the end of the answer: answers carry no mark of their question, so two
    // threads interleaving here could take each other's. The mutex is not recursive, so a caller
    // must not already hold it.
    std::lock_guard guard(lock_);
    const auto s = static_cast<SOCKET>(socket_);
    if (s == INVALID_SOCKET)
        return "";
    const std::string out = line + "\n";
    if (send(s, out.data(), int(out.size()), 0) != int(out.size()))
        return "";
    // TCP keeps no line boundaries. If "ok\n" arrives as "o" and "k\n", two passes read and the
    // third finds the line end. Bytes after the line end stay in pending_ for the next call.
    while (true) {
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string answer = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return answer;
        }
        char chunk[4096];
        const int n = recv(s, chunk, sizeof chunk, 0);
        // Zero means that sim_host closed the connection, a negative value that the read failed.
        if (n <= 0)
            return "";
        pending_.append(chunk, std::size_t(n));
    }
}

void remote_sim_brick::tell(const std::string& line)
{
    // Any answer but "ok", including the empty one of a lost connection, is only printed; the test
    // runs on and sees the effect in its own checks.
    const std::string answer = ask(line);
    if (answer != "ok")
        std::fprintf(stderr, "remote_sim: \"%s\" was answered \"%s\"\n", line.c_str(), answer.c_str());
}

int remote_sim_brick::number(const std::string& line)
{
    const std::string answer = ask(line);
    char* end = nullptr;
    const long value = std::strtol(answer.c_str(), &end, 10);
    // "12" leaves end on the terminator and passes; "unknown x" stops at its first letter, is
    // printed and gives 0. The empty answer needs its own test, since there end is on the
    // terminator too.
    if (answer.empty() || *end != '\0')
        std::fprintf(stderr, "remote_sim: \"%s\" was answered \"%s\"\n", line.c_str(), answer.c_str());
    return int(value);
}

void remote_sim_brick::set_battery(int mv) { tell("set_battery " + std::to_string(mv)); }
void remote_sim_brick::set_readings(int sensor_port, const std::vector<int>& readings)
{
    tell("set_readings " + std::to_string(sensor_port) + " " + join(readings));
}
void remote_sim_brick::set_block_tacho_count(int motor_port, int count)
{
    tell("set_block_tacho_count " + std::to_string(motor_port) + " " + std::to_string(count));
}
// Flags travel as 1 or 0 because sim_host reads setter arguments as integers.
void remote_sim_brick::set_silent(bool on) { tell(std::string("set_silent ") + (on ? "1" : "0")); }
void remote_sim_brick::set_deaf(bool on) { tell(std::string("set_deaf ") + (on ? "1" : "0")); }
void remote_sim_brick::set_reply_delay(int ms) { tell("set_reply_delay " + std::to_string(ms)); }
void remote_sim_brick::set_cut_replies(int n) { tell("set_cut_replies " + std::to_string(n)); }
void remote_sim_brick::set_silent_after(int n) { tell("set_silent_after " + std::to_string(n)); }
void remote_sim_brick::set_hangup_after(int n) { tell("set_hangup_after " + std::to_string(n)); }
void remote_sim_brick::set_stray_bytes(int n) { tell("set_stray_bytes " + std::to_string(n)); }
void remote_sim_brick::set_stay_busy(bool on) { tell(std::string("set_stay_busy ") + (on ? "1" : "0")); }
void remote_sim_brick::cut_replies_after(int answered, int bytes)
{
    tell("cut_replies_after " + std::to_string(answered) + " " + std::to_string(bytes));
}
void remote_sim_brick::note_exchanges() { tell("note_exchanges"); }

// Each exchange as "code:received:replied:count", separated by commas.
std::vector<noted_exchange> remote_sim_brick::exchanges_noted()
{
    // Stays empty unless note_exchanges() came earlier on this connection.
    std::vector<noted_exchange> noted;
    std::istringstream in(ask("exchanges_noted"));
    for (std::string item; std::getline(in, item, ',');) {
        noted_exchange e;
        char colon = 0;
        std::istringstream fields(item);
        // Reading a char between the fields swallows each colon.
        fields >> e.code >> colon >> e.received_ms >> colon >> e.replied_ms >> colon >> e.count;
        noted.push_back(e);
    }
    return noted;
}

void remote_sim_brick::set_garbage(bool on) { tell(std::string("set_garbage ") + (on ? "1" : "0")); }
void remote_sim_brick::set_busy_polls(int n) { tell("set_busy_polls " + std::to_string(n)); }
void remote_sim_brick::set_measure_ms(int ms) { tell("set_measure_ms " + std::to_string(ms)); }
void remote_sim_brick::set_line_rate(int baud) { tell("set_line_rate " + std::to_string(baud)); }

int remote_sim_brick::motor_power(int port) { return number("motor_power " + std::to_string(port)); }
int remote_sim_brick::block_tacho_count() { return number("block_tacho_count"); }
int remote_sim_brick::telegram_count() { return number("telegram_count"); }
void remote_sim_brick::clear_transcript() { tell("clear_transcript"); }

void remote_sim_brick::handle(const bytes& telegram)
{
    // Bytes 02 00 travel as "handle 0200", without blanks, since sim_host reads the telegram as a
    // single word.
    tell("handle " + hex_of(telegram));
}

std::vector<remote_sim_brick::bytes> remote_sim_brick::transcript()
{
    std::vector<bytes> telegrams;
    std::istringstream in(ask("transcript"));
    for (std::string item; std::getline(in, item, ',');)
        telegrams.push_back(bytes_of_hex(item));
    return telegrams;
}

remote_sim_server::remote_sim_server(const sim_options& options)
{
    brick_.socket_ = static_cast<std::uintptr_t>(connect_to_host());
    // Has to be the first line sent: sim_host refuses other commands until a brick is served.
    brick_.tell("serve " + options_text(options));
}

remote_sim_server::~remote_sim_server()
{
    stop();
}

remote_sim_server::publish_result remote_sim_server::publish_as(const std::string& com_name)
{
    const std::string answer = brick_.ask("publish_as " + com_name);
    // On refusal the message is the whole answer, "refused " included; it is empty if the
    // connection failed.
    return {answer == "ok", answer};
}

void remote_sim_server::publish_port(int com_number, const std::string& device)
{
    // sim_host reads the device as one word, so its path must not contain blanks.
    brick_.tell("publish_port " + std::to_string(com_number) + " " + device);
}

// Acts on the brick's serial line only; the TCP connection stays open, so come_back() can still be
// sent.
void remote_sim_server::hang_up() { brick_.tell("hang_up"); }
void remote_sim_server::come_back() { brick_.tell("come_back"); }

// Closing the connection ends the brick; sim_host withdraws its COM names.
void remote_sim_server::stop()
{
    // Waits for an ask() under way in another thread, so the socket is not closed beneath it.
    std::lock_guard guard(brick_.lock_);
    const auto s = static_cast<SOCKET>(brick_.socket_);
    if (s == INVALID_SOCKET)
        return;
    // Ends only the sending side: sim_host sees the end of input, destroys the brick, removes its
    // links and then closes.
    shutdown(s, SD_SEND);
    // The brick is gone once sim_host closes its side.
    char chunk[256];
    while (recv(s, chunk, sizeof chunk, 0) > 0) {
    }
    closesocket(s);
    // Makes a second stop(), such as the destructor's after an explicit one, return early.
    brick_.socket_ = static_cast<std::uintptr_t>(INVALID_SOCKET);
}
