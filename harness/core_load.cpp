// SPDX-License-Identifier: GPL-3.0-or-later
// Every core busy for a bounded time; see the header.
#include "core_load.h"

core_load::core_load(std::chrono::milliseconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) {
        threads_.emplace_back([this, until] {
            unsigned long long spins = 0;
            while (!over_.load(std::memory_order_relaxed)) {
                // The clock is read now and then only, so the thread stays busy.
                if (++spins % 4096 == 0 && std::chrono::steady_clock::now() >= until)
                    return;
            }
        });
    }
}

core_load::~core_load()
{
    over_ = true;
    for (std::thread& thread : threads_)
        thread.join();
}
