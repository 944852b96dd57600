// SPDX-License-Identifier: GPL-3.0-or-later
// Faults played by the simulated brick in this process.
#include "brick_plays.h"

#include "sim_codes.h"

#include <chrono>
#include <mutex>

void cut_replies_after(fixture_brick& brick, int answered, int bytes)
{
    const int whole_until = brick.telegram_count() + answered;
    brick.on_telegram([&brick, whole_until, bytes](const sim_brick::bytes&) {
        if (brick.telegram_count() < whole_until)
            return;
        brick.set_cut_replies(bytes);
        brick.on_telegram(nullptr); // once: clearing the faults later must hold
    });
}

namespace {

class local_notes : public exchange_notes {
public:
    std::vector<noted_exchange> taken() override
    {
        std::lock_guard guard(lock_);
        return noted_;
    }
    void note(const sim_exchange& e)
    {
        const auto ms = [this](sim_exchange::clock::time_point t) {
            return std::chrono::duration<double, std::milli>(t - origin_).count();
        };
        const auto& r = e.reply;
        const int count = r.size() >= 23 ? int(sim_codes::le32(r, 19)) : 0;
        std::lock_guard guard(lock_);
        noted_.push_back({e.telegram.size() > 3 ? e.telegram[3] : -1, ms(e.received), ms(e.replied), count});
    }

private:
    const sim_exchange::clock::time_point origin_ = sim_exchange::clock::now();
    std::mutex lock_;
    std::vector<noted_exchange> noted_;
};

} // namespace

// The brick's thread notes into the notes for as long as either holds them.
std::shared_ptr<exchange_notes> note_exchanges(fixture_brick& brick)
{
    auto notes = std::make_shared<local_notes>();
    brick.on_exchange([notes](const sim_exchange& e) { notes->note(e); });
    return notes;
}
