#include "base/platform/upper_case.h"

#include <cstring>
#include <iterator>

namespace kalven::platform {
namespace {

struct CasePair {
    std::uint8_t small, capital;
};

constexpr CaseTable ascii_table() {
    CaseTable t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
    return t;
}

template <std::size_t N>
constexpr CaseTable with_pairs(CaseTable t, const CasePair (&pairs)[N]) {
    for (const CasePair& p : pairs) t[p.small] = p.capital;
    return t;
}

// Code page 1004: the small letters 0xE0..0xFE but the division sign pair
// with the capitals 0x20 below them, as in ISO 8859-1; of the letters in
// 0x80..0x9F, s and oe with their marks pair with 0x8A and 0x8C, and y with
// diaeresis (0xFF) with 0x9F. Sharp s (0xDF), micro (0xB5) and 0x9E have no
// capital.
constexpr CaseTable desktop_latin1_table() {
    CaseTable t = ascii_table();
    for (int c = 0xE0; c <= 0xFE; ++c) {
        if (c != 0xF7) t[c] = static_cast<std::uint8_t>(c - 0x20);
    }
    constexpr CasePair above_latin1[] = {{0x9A, 0x8A}, {0x9C, 0x8C}, {0xFF, 0x9F}};
    return with_pairs(t, above_latin1);
}

// Code page 437: the letters whose capitals the page holds.
constexpr CasePair pc_us_pairs[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

// Code page 850: those of 437 and the capitals it adds.
constexpr CasePair pc_multilingual_extra_pairs[] = {
    {0xA0, 0xB5}, {0x83, 0xB6}, {0x85, 0xB7}, {0xC6, 0xC7}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0xA1, 0xD6},
    {0x8C, 0xD7}, {0x8B, 0xD8}, {0x8D, 0xDE}, {0xA2, 0xE0}, {0x93, 0xE2}, {0x95, 0xE3}, {0xE4, 0xE5}, {0xA3, 0xE9},
    {0x96, 0xEA}, {0x97, 0xEB}, {0xEC, 0xED}, {0xE7, 0xE8}, {0xD0, 0xD1}, {0x9B, 0x9D},
};

constexpr CodePage pages[] = {
    {default_code_page, desktop_latin1_table()},
    {850, with_pairs(with_pairs(ascii_table(), pc_us_pairs), pc_multilingual_extra_pairs)},
    {437, with_pairs(ascii_table(), pc_us_pairs)},
};
static_assert(pages[0].number == default_code_page, "the default page comes first");

constexpr CaseTable ascii = ascii_table();

// Every page upper-cases the bytes below 0x80 as ASCII does: a to z only.
constexpr bool ascii_below_0x80(const CaseTable& t) {
    for (int c = 0; c < 0x80; ++c) {
        if (t[c] != ascii[c]) return false;
    }
    return true;
}
static_assert(ascii_below_0x80(pages[0].upper) && ascii_below_0x80(pages[1].upper) && ascii_below_0x80(pages[2].upper));
static_assert(std::size(pages) == 3, "each page is checked above");

constexpr std::uint64_t every_byte(std::uint8_t b) { return 0x0101'0101'0101'0101ULL * b; }

// Eight bytes below 0x80 at once: 0x80 in each byte from 'a' to 'z' (adding
// 0x80 - 'a' reaches 0x80 from 'a' on, adding 0x80 - '{' from '{' on; no
// sum carries into the next byte), shifted to 0x20, the difference between
// a small letter and its capital.
constexpr std::uint64_t upper_ascii_word(std::uint64_t w) {
    const std::uint64_t from_a = w + every_byte(0x80 - 'a');
    const std::uint64_t from_after_z = w + every_byte(0x80 - 'z' - 1);
    return w ^ ((from_a & ~from_after_z & every_byte(0x80)) >> 2);
}

// Upper-casing a capital leaves it: the eight bytes of a text's end may be
// taken again where they overlap the bytes before them.
constexpr bool capitals_stay(const CaseTable& t) {
    for (int c = 0; c < 256; ++c) {
        if (t[t[c]] != t[c]) return false;
    }
    return true;
}
static_assert(capitals_stay(pages[0].upper) && capitals_stay(pages[1].upper) && capitals_stay(pages[2].upper) &&
              capitals_stay(ascii));

// Eight bytes through the table, or at once when all are below 0x80.
inline std::uint64_t upper_word(std::uint64_t w, const CaseTable& t) {
    if ((w & every_byte(0x80)) == 0) return upper_ascii_word(w);
    unsigned char bytes[8];
    std::memcpy(bytes, &w, sizeof w);
    for (unsigned char& b : bytes) b = t[b];
    std::memcpy(&w, bytes, sizeof w);
    return w;
}

const CaseTable& table_of(std::uint16_t code_page) {
    const CodePage* page = find_code_page(code_page);
    return page != nullptr ? page->upper : ascii;
}

}  // namespace

std::span<const CodePage> code_pages() { return pages; }

const CodePage* find_code_page(std::uint16_t number) {
    for (const CodePage& page : pages) {
        if (page.number == number) return &page;
    }
    return nullptr;
}

void upper_case_in_place(char* text, std::uint16_t code_page) {
    const CaseTable& t = table_of(code_page);
    // A short text a byte at a time, without looking for its end first.
    constexpr std::size_t short_text = 16;
    for (std::size_t i = 0; i < short_text; ++i) {
        if (text[i] == '\0') return;
        text[i] = static_cast<char>(t[static_cast<std::uint8_t>(text[i])]);
    }
    text += short_text;
    const std::size_t length = std::strlen(text);
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text + i, sizeof w);
        if ((w & every_byte(0x80)) == 0) {
            w = upper_ascii_word(w);
            std::memcpy(text + i, &w, sizeof w);
        } else {
            for (std::size_t k = i; k < i + 8; ++k) text[k] = static_cast<char>(t[static_cast<std::uint8_t>(text[k])]);
        }
    }
    for (; i < length; ++i) text[i] = static_cast<char>(t[static_cast<std::uint8_t>(text[i])]);
}

void upper_case_and_copy(char* text, std::size_t length, char* copy, std::uint16_t code_page) {
    const CaseTable& t = table_of(code_page);
    if (length < 8) {
        for (std::size_t i = 0; i < length; ++i)
            text[i] = copy[i] = static_cast<char>(t[static_cast<std::uint8_t>(text[i])]);
    } else {
        // Words from the start, the last one ending at the text's end (it
        // may overlap the one before it: capitals stay).
        for (std::size_t i = 0;; i += 8) {
            if (i + 8 > length) i = length - 8;
            std::uint64_t w;
            std::memcpy(&w, text + i, sizeof w);
            w = upper_word(w, t);
            std::memcpy(text + i, &w, sizeof w);
            std::memcpy(copy + i, &w, sizeof w);
            if (i + 8 == length) break;
        }
    }
    copy[length] = '\0';
}

}  // namespace kalven::platform
