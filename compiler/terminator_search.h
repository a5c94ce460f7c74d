// The search for the terminator of a formula text in the work buffer, before
// anything reads up to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kalven {

// Whether a terminator lies among the n bytes at `text`: memchr without the
// call, eight bytes at a time where they lie inside the n (a word has a zero byte exactly when subtracting one from
// each byte borrows into the top bit of a byte whose top bit was clear).
inline bool has_terminator(const char* text, std::size_t n) {
    constexpr std::uint64_t ones = 0x0101'0101'0101'0101ULL;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text + i, sizeof w);
        if (((w - ones) & ~w & (ones << 7)) != 0) return true;
    }
    for (; i < n; ++i) {
        if (text[i] == '\0') return true;
    }
    return false;
}

}  // namespace kalven
