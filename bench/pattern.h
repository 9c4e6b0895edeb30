#pragma once

#include <cstddef>
#include <cstdint>

// The bytes the benchmark server sends: a block of PatternPeriod bytes, repeated. They differ
// from byte to byte, so a lost, repeated or misplaced block shows when a saved file is checked.

constexpr std::size_t PatternPeriod = 4 * 1024 * 1024;

inline char PatternByte(std::uint64_t offset) {
    offset %= PatternPeriod;
    return static_cast<char>((offset * 2654435761u) >> 13);
}

// The body's first n bytes (n at most PatternPeriod).
inline void FillPattern(char* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = PatternByte(i);
}
