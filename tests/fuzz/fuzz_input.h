// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz input read front to back: bytes, small numbers and byte strings,
// with zeros once it runs out, so every input is a complete case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

class fuzz_input {
public:
    fuzz_input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    std::size_t left() const { return size_ - at_; }

    std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
    bool flag() { return byte() & 1; }
    // 0 ... n - 1.
    int below(int n) { return byte() % n; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t u32() { return u16() | static_cast<std::uint32_t>(u16()) << 16; }
    double f64()
    {
        std::uint64_t bits = u32() | static_cast<std::uint64_t>(u32()) << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Up to n bytes, fewer where the input ends.
    std::span<const std::uint8_t> view(std::size_t n)
    {
        n = std::min(n, left());
        const std::span<const std::uint8_t> out(data_ + at_, n);
        at_ += n;
        return out;
    }
    std::vector<std::uint8_t> bytes(std::size_t n)
    {
        const auto v = view(n);
        return {v.begin(), v.end()};
    }
    std::string rest()
    {
        std::string out(reinterpret_cast<const char*>(data_ + at_), left());
        at_ = size_;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
