// SPDX-License-Identifier: GPL-3.0-or-later
// Shrinking a failing sequence by dropping runs of steps, halves first.
#include "shrinker.h"

#include <algorithm>

// Greedily deletes one chunk at a time and keeps a candidate only if it still fails, so the result
// is the last sequence seen failing, or the input unchanged.
play_steps shrink(play_steps failing, const std::function<bool(const play_steps&)>& fails, int max_tries)
{
    int tries = 0;
    std::size_t chunk = std::max<std::size_t>(1, failing.size() / 2);
    for (;;) {
        bool dropped = false;
        for (std::size_t start = 0; start < failing.size() && tries < max_tries;) {
            play_steps candidate = failing;
            const auto first = candidate.begin() + static_cast<std::ptrdiff_t>(start);
            candidate.erase(first, first + static_cast<std::ptrdiff_t>(std::min(chunk, failing.size() - start)));
            ++tries;
            // An empty candidate uses up a try without being played.
            if (!candidate.empty() && fails(candidate)) {
                failing = std::move(candidate);
                // start stays put, as the steps after the gap have moved into it.
                dropped = true;
            } else {
                start += chunk;
            }
        }
        if (tries >= max_tries || (chunk == 1 && !dropped))
            return failing;
        // Eight steps with nothing droppable go 4, 2, 1; a pass that dropped something repeats at
        // the same size.
        if (!dropped)
            chunk = std::max<std::size_t>(1, chunk / 2);
    }
}
