// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts the byte stream off the line into telegrams, whatever pieces they
// arrive in, and finds its way back to a frame start after noise.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class frame_splitter {
public:
    using clock = std::chrono::steady_clock;
    using bytes = std::vector<std::uint8_t>;

    // A telegram left unfinished this long is dropped when new bytes come:
    // a client writes each telegram at once, so the rest is not coming.
    static constexpr std::chrono::milliseconds stale_after{100};

    void push(const std::uint8_t* data, std::size_t count, clock::time_point now);
    // The next whole telegram, length prefix included, or none yet.
    std::optional<bytes> next();

private:
    // Whether what is buffered can begin a telegram, judging the bytes seen.
    bool plausible_start() const;

    bytes pending_;
    clock::time_point last_byte_{};
};
