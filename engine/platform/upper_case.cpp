/*
 * Upper-cases text by table lookup, one 256-entry table per known code page, all built at compile
 * time. Each table starts as the identity with a to z raised, and the code page's own letters are
 * laid over that. The caller's code page picks the table, and the text is then rewritten byte for
 * byte, so its length never changes.
 */
#include "engine/platform/upper_case.h"

#include <array>

namespace kalven::platform {
namespace {

using CaseTable = std::array<std::uint8_t, 256>;

constexpr CaseTable identity_with_ascii() {
    CaseTable t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    return t;
}

// Latin-1: the small letters 0xE0..0xFE but the division sign pair with the
// capitals 0x20 below them; sharp s and y with diaeresis have no capital.
constexpr CaseTable latin1_table() {
    CaseTable t = identity_with_ascii();
    for (int c = 0xE0; c <= 0xFE; ++c) {
        if (c != 0xF7) t[c] = static_cast<std::uint8_t>(c - 0x20);
    }
    return t;
}

struct CasePair {
    std::uint8_t small, capital;
};

constexpr CasePair pc_us_pairs[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

constexpr CasePair pc_multilingual_extra_pairs[] = {
    {0xA0, 0xB5}, {0x83, 0xB6}, {0x85, 0xB7}, {0xC6, 0xC7}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0xA1, 0xD6},
    {0x8C, 0xD7}, {0x8B, 0xD8}, {0x8D, 0xDE}, {0xA2, 0xE0}, {0x93, 0xE2}, {0x95, 0xE3}, {0xE4, 0xE5}, {0xA3, 0xE9},
    {0x96, 0xEA}, {0x97, 0xEB}, {0xEC, 0xED}, {0xE7, 0xE8}, {0xD0, 0xD1}, {0x9B, 0x9D},
};

// The multilingual page adds pairs to the US ones. For example, 0xA0 becomes 0xB5 there but stays
// 0xA0 in the US table.
constexpr CaseTable pc_table(bool multilingual) {
    CaseTable t = identity_with_ascii();
    for (const CasePair& p : pc_us_pairs) t[p.small] = p.capital;
    if (multilingual) {
        for (const CasePair& p : pc_multilingual_extra_pairs) t[p.small] = p.capital;
    }
    return t;
}

constexpr CaseTable ascii = identity_with_ascii();
constexpr CaseTable latin1 = latin1_table();
constexpr CaseTable pc_us = pc_table(false);
constexpr CaseTable pc_multilingual = pc_table(true);

const CaseTable& table_for(std::uint16_t code_page) {
    switch (code_page) {
        case code_page_latin1:
            return latin1;
        case code_page_pc_multilingual:
            return pc_multilingual;
        case code_page_pc_us:
            return pc_us;
        default:
            // An unknown code page changes only a to z; bytes from 0x80 up stay as they are.
            return ascii;
    }
}

}  // namespace

void upper_case_in_place(char* text, std::uint16_t code_page) {
    const CaseTable& t = table_for(code_page);
    // The cast to an unsigned byte matters where char is signed: 0xE9 would otherwise be a
    // negative index.
    for (; *text; ++text) *text = static_cast<char>(t[static_cast<std::uint8_t>(*text)]);
}

}  // namespace kalven::platform
