// SPDX-License-Identifier: GPL-3.0-or-later
// The last-resort stops: plain atomics and fixed buffers, so a signal handler
// that interrupts the link at any point reads a whole telegram or none.
#include "last_resort_stop.h"

#include "telegram_codes.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int largest_stop = 16;

// A slot's bytes change only while its version is odd; a reader that sees
// the same even version before and after its copy copied a whole telegram.
struct stop_slot {
    std::atomic<unsigned> version{0};
    std::atomic<int> count{0};
    std::atomic<unsigned char> bytes[largest_stop] = {};
};

static_assert(std::atomic<serial_port::handle_type>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

// The process's one link writes these; signal handlers read them.
std::atomic<serial_port::handle_type> open_port{serial_port::invalid_handle};
stop_slot slots[output_port_count];

bool usable(serial_port::handle_type handle)
{
    return handle != 0 && handle != serial_port::invalid_handle;
}

// A copy of the slot's telegram; 0 while it is being changed or empty.
int copy_of(const stop_slot& slot, unsigned char* out)
{
    const unsigned before = slot.version.load(std::memory_order_acquire);
    if (before % 2 != 0)
        return 0;
    const int count = slot.count.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        out[i] = slot.bytes[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    return slot.version.load(std::memory_order_relaxed) == before ? count : 0;
}

bool same_as(const stop_slot& slot, const unsigned char* bytes, int count)
{
    if (slot.count.load(std::memory_order_relaxed) != count)
        return false;
    for (int i = 0; i < count; ++i)
        if (slot.bytes[i].load(std::memory_order_relaxed) != bytes[i])
            return false;
    return true;
}

} // namespace

namespace last_resort_stop {

void use_port(serial_port::handle_type handle)
{
    open_port.store(handle, std::memory_order_release);
}

// Only the thread holding the link's lock calls this, so writers never race each other.
void may_turn(int port, const unsigned char* stop_telegram, int count)
{
    if (port < 0 || port >= output_port_count || count < 1 || count > largest_stop)
        return;
    stop_slot& slot = slots[port];
    if (same_as(slot, stop_telegram, count))
        return;
    slot.version.fetch_add(1, std::memory_order_acq_rel);
    std::atomic_thread_fence(std::memory_order_release);
    slot.count.store(count, std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        slot.bytes[i].store(stop_telegram[i], std::memory_order_relaxed);
    slot.version.fetch_add(1, std::memory_order_release);
}

bool send_now()
{
    const serial_port::handle_type handle = open_port.load(std::memory_order_acquire);
    if (!usable(handle))
        return false;
    for (const stop_slot& slot : slots) {
        unsigned char telegram[largest_stop];
        const int count = copy_of(slot, telegram);
        std::uint32_t written = 0;
        if (count > 0 && serial_port::writable_within(handle, drain_bound_ms))
            serial_port::write_bytes(handle, telegram, static_cast<std::uint32_t>(count), &written);
    }
    serial_port::drain_output(handle, drain_bound_ms);
    return true;
}

void drain()
{
    const serial_port::handle_type handle = open_port.load(std::memory_order_acquire);
    if (usable(handle))
        serial_port::drain_output(handle, drain_bound_ms);
}

} // namespace last_resort_stop
