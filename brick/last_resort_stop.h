// SPDX-License-Identifier: GPL-3.0-or-later
// The stops a crash or an abrupt end still sends: the open port's descriptor
// and a stop telegram for every output port whose motor may be turning, built
// in advance and kept current by the link and the motor as they change. A
// signal handler reads them without a lock and writes them with
// async-signal-safe calls alone.
#pragma once

#include "serial_port.h"

#include <cstdint>

namespace last_resort_stop {

// How long a last-resort write waits for the device to send its output.
constexpr std::uint32_t drain_bound_ms = 300;

// The port the link has open now; serial_port::invalid_handle once it closed.
void use_port(serial_port::handle_type handle);
// The motor on port may turn: its stop telegram, built by the motor, is kept
// ready. Called again with other bytes, the new ones replace the old.
void may_turn(int port, const unsigned char* stop_telegram, int count);

// Async-signal-safe: writes every kept stop to the open port, then waits up
// to drain_bound_ms for the device to send them. False when no port is open.
bool send_now();
// Async-signal-safe: waits up to drain_bound_ms for the open port's output to go out.
void drain();

} // namespace last_resort_stop
