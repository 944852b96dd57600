// SPDX-License-Identifier: GPL-3.0-or-later
// Faults played by the simulated brick that sim_host serves from Linux.
#include "brick_plays.h"

void cut_replies_after(fixture_brick& brick, int answered, int bytes)
{
    brick.cut_replies_after(answered, bytes);
}

namespace {

class remote_notes : public exchange_notes {
public:
    explicit remote_notes(fixture_brick& brick) : brick_(brick) {}
    std::vector<noted_exchange> taken() override { return brick_.exchanges_noted(); }

private:
    fixture_brick& brick_;
};

} // namespace

std::shared_ptr<exchange_notes> note_exchanges(fixture_brick& brick)
{
    brick.note_exchanges();
    return std::make_shared<remote_notes>(brick);
}
