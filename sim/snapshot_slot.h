// SPDX-License-Identifier: GPL-3.0-or-later
// A slot through which one thread hands the newest of a stream of values to
// another without either ever waiting: three buffers, one being written, one
// being read, and the newest finished one between them.
#pragma once

#include <atomic>

template <class T>
class snapshot_slot {
public:
    // Writer: the buffer to fill next; publish() hands it over.
    T& to_fill() { return buffers_[writing_]; }
    void publish() { writing_ = middle_.exchange(writing_ | fresh, std::memory_order_acq_rel) & index_mask; }

    // Reader: takes the newest published value if one came since; false otherwise.
    bool take()
    {
        if (!(middle_.load(std::memory_order_acquire) & fresh))
            return false;
        reading_ = middle_.exchange(reading_, std::memory_order_acq_rel) & index_mask;
        return true;
    }
    // The value last taken (a default one before the first).
    const T& taken() const { return buffers_[reading_]; }

private:
    static constexpr unsigned index_mask = 3;
    static constexpr unsigned fresh = 4;

    T buffers_[3]{};
    std::atomic<unsigned> middle_{1};
    unsigned writing_ = 0; // the writer's own
    unsigned reading_ = 2; // the reader's own
};
