// SPDX-License-Identifier: GPL-3.0-or-later
// Reply faults, drawn from a seeded generator so a robustness test sees the
// same bytes on every run.
#include "sim_faults.h"

namespace sim_faults {

namespace {

void append_random(bytes& out, int count, std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint8_t>(byte(rng)));
}

} // namespace

bool answers(const sim_options& o, int telegram_number)
{
    return !o.silent && (o.silent_after < 0 || telegram_number <= o.silent_after);
}

bytes shape_reply(bytes reply, const sim_options& o, std::mt19937& rng)
{
    if (o.garbage) {
        reply.clear();
        append_random(reply, std::uniform_int_distribution<int>(1, 30)(rng), rng);
    }
    if (o.cut_replies_to >= 0 && reply.size() > static_cast<std::size_t>(o.cut_replies_to))
        reply.resize(o.cut_replies_to);
    append_random(reply, o.stray_bytes, rng);
    return reply;
}

} // namespace sim_faults
