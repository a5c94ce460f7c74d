// Code page 1004, the engine's character set: each byte's Unicode character.
// Bytes 0x00 to 0x7F are ASCII and 0xA0 to 0xFF the Latin-1 characters of
// the same number; 0x80 to 0x9F hold the typographic characters below. The
// page leaves 0x80, 0x81, 0x83, 0x8D to 0x90, 0x9D and 0x9E undefined: they
// read as U+FFFD, and no character is written as them. The JavaScript
// package converts every text with this table, which
// tests/wasm/code_page_1004_test.cpp checks against glibc's iconv
// ("IBM1004"), the conversion of the kalven command.
#pragma once

#include <array>
#include <cstdint>

namespace kalven::wasm {

inline constexpr char16_t undefined_character = 0xFFFD;

// 0x80 to 0x9F.
inline constexpr std::array<char16_t, 32> code_page_1004_0x80_to_0x9f{
    0xFFFD, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD,  // 0x88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178,  // 0x98
};

inline constexpr std::array<char16_t, 256> code_page_1004 = [] {
    std::array<char16_t, 256> table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        table[byte] =
            byte >= 0x80 && byte < 0xA0 ? code_page_1004_0x80_to_0x9f[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return table;
}();

}  // namespace kalven::wasm
