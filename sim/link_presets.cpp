// SPDX-License-Identifier: GPL-3.0-or-later
// The preset values and why: the figures are the public ones for common
// Bluetooth serial modules and USB serial adapters.
//
// The range sensor takes 20 ms to measure over the real links: an echo from
// the far end of its 255 cm range comes back after about 15 ms (5.1 m at
// 343 m/s), and the sensor answers only once that time is over, with a few
// milliseconds of its own. The status polls that reach the brick before then
// answer busy, far inside the half second the remote polls for. The wire
// keeps the sensor instant: it is the line of the byte-exact telegram tables,
// which count every poll.
#include "link_presets.h"

#include "sim_brick.h"

namespace {

constexpr int sensor_measure_ms = 20;

} // namespace

const std::vector<link_preset>& link_presets()
{
    static const std::vector<link_preset> presets = {
        // What a cable to the brick's serial port gives: the line's own pace.
        {"wire", "a 19200-baud line, nothing else", 19200, {}, 0},
        // A change of direction costs 25-40 ms, mostly the wait for the
        // module's next poll (every 25 ms) of the link: 30 +/- 5 ms. A reply
        // fits one radio packet, so it comes whole once the turnaround is
        // over. After a second of quiet the link saves power; the first
        // telegram then waits 0.8 s for the link to wake.
        {"bluetooth", "30 ms turnaround (+/- 5), asleep after 1 s of quiet, 0.8 s to wake, 20 ms to measure", 19200,
         {.turnaround_ms = 30, .jitter_ms = 5, .sleep_after_ms = 1000, .wake_ms = 800}, sensor_measure_ms},
        // The adapter holds what it received until its latency timer runs
        // out: 16 ms unless set otherwise.
        {"usb", "a USB serial adapter with its 16 ms latency timer, 20 ms to measure", 19200,
         {.latency_timer_ms = 16}, sensor_measure_ms},
    };
    return presets;
}

const link_preset* find_link_preset(std::string_view name)
{
    for (const link_preset& p : link_presets())
        if (name == p.name)
            return &p;
    return nullptr;
}

void apply_link_preset(const link_preset& preset, sim_options& options)
{
    options.line_rate_baud = preset.line_rate_baud;
    options.link = preset.link;
    options.measure_ms = preset.measure_ms;
}

void apply_link_preset(const link_preset& preset, sim_brick& brick)
{
    brick.set_line_rate(preset.line_rate_baud);
    brick.set_link(preset.link);
    brick.set_measure_ms(preset.measure_ms);
}

const link_preset* matching_link_preset(const sim_options& options)
{
    for (const link_preset& p : link_presets())
        if (options.line_rate_baud == p.line_rate_baud && options.link == p.link
            && options.measure_ms == p.measure_ms)
            return &p;
    return nullptr;
}
