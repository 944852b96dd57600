// Faults played by the simulated brick in this process.
#include "brick_plays.h"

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
