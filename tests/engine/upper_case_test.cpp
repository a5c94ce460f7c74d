#include "base/platform/upper_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory_block.h"
#include "convert/national_settings_reader.h"
#include "support.h"

namespace kalven {
namespace {

using platform::code_pages;
using platform::upper_case_in_place;

// Every byte above 0x7F whose case changes, by code page; a to z change in
// every page, and no other byte changes anywhere.
struct CaseChange {
    std::uint16_t page;
    std::uint8_t small, capital;
};
constexpr CaseChange case_changes[] = {
    // 1004: s caron, oe, y diaeresis, then the Latin-1 letters (not the
    // division sign 0xF7, not sharp s 0xDF, not micro 0xB5, not 0x9E).
    {1004, 0x9A, 0x8A},
    {1004, 0x9C, 0x8C},
    {1004, 0xFF, 0x9F},
    {1004, 0xE0, 0xC0},
    {1004, 0xE1, 0xC1},
    {1004, 0xE2, 0xC2},
    {1004, 0xE3, 0xC3},
    {1004, 0xE4, 0xC4},
    {1004, 0xE5, 0xC5},
    {1004, 0xE6, 0xC6},
    {1004, 0xE7, 0xC7},
    {1004, 0xE8, 0xC8},
    {1004, 0xE9, 0xC9},
    {1004, 0xEA, 0xCA},
    {1004, 0xEB, 0xCB},
    {1004, 0xEC, 0xCC},
    {1004, 0xED, 0xCD},
    {1004, 0xEE, 0xCE},
    {1004, 0xEF, 0xCF},
    {1004, 0xF0, 0xD0},
    {1004, 0xF1, 0xD1},
    {1004, 0xF2, 0xD2},
    {1004, 0xF3, 0xD3},
    {1004, 0xF4, 0xD4},
    {1004, 0xF5, 0xD5},
    {1004, 0xF6, 0xD6},
    {1004, 0xF8, 0xD8},
    {1004, 0xF9, 0xD9},
    {1004, 0xFA, 0xDA},
    {1004, 0xFB, 0xDB},
    {1004, 0xFC, 0xDC},
    {1004, 0xFD, 0xDD},
    {1004, 0xFE, 0xDE},
    // 850: u e a diaeresis, e a acute, c cedilla, ae, o diaeresis, n tilde, ...
    {850, 0x81, 0x9A},
    {850, 0x82, 0x90},
    {850, 0x83, 0xB6},
    {850, 0x84, 0x8E},
    {850, 0x85, 0xB7},
    {850, 0x86, 0x8F},
    {850, 0x87, 0x80},
    {850, 0x88, 0xD2},
    {850, 0x89, 0xD3},
    {850, 0x8A, 0xD4},
    {850, 0x8B, 0xD8},
    {850, 0x8C, 0xD7},
    {850, 0x8D, 0xDE},
    {850, 0x91, 0x92},
    {850, 0x93, 0xE2},
    {850, 0x94, 0x99},
    {850, 0x95, 0xE3},
    {850, 0x96, 0xEA},
    {850, 0x97, 0xEB},
    {850, 0x9B, 0x9D},
    {850, 0xA0, 0xB5},
    {850, 0xA1, 0xD6},
    {850, 0xA2, 0xE0},
    {850, 0xA3, 0xE9},
    {850, 0xA4, 0xA5},
    {850, 0xC6, 0xC7},
    {850, 0xD0, 0xD1},
    {850, 0xE4, 0xE5},
    {850, 0xE7, 0xE8},
    {850, 0xEC, 0xED},
    // 437: only the letters whose capitals the page holds.
    {437, 0x81, 0x9A},
    {437, 0x82, 0x90},
    {437, 0x84, 0x8E},
    {437, 0x86, 0x8F},
    {437, 0x87, 0x80},
    {437, 0x91, 0x92},
    {437, 0x94, 0x99},
    {437, 0xA4, 0xA5},
};

std::uint8_t expected_capital(std::uint16_t page, int byte) {
    if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - 'a' + 'A');
    for (const CaseChange& c : case_changes) {
        if (c.page == page && c.small == byte) return c.capital;
    }
    return static_cast<std::uint8_t>(byte);
}

TEST(UpperCase, EveryByteOfEveryCodePage) {
    constexpr std::uint16_t unknown_page = 1252;  // upper-cases a to z only
    std::vector<std::uint16_t> pages{unknown_page};
    for (const platform::CodePage& page : code_pages()) pages.push_back(page.number);
    for (const std::uint16_t page : pages) {
        for (int byte = 1; byte < 256; ++byte) {
            char text[] = {static_cast<char>(byte), static_cast<char>(byte), '\0'};
            upper_case_in_place(text, page);
            const std::uint8_t want = expected_capital(page, byte);
            EXPECT_EQ(static_cast<std::uint8_t>(text[0]), want) << "page " << page << " byte " << byte;
            EXPECT_EQ(static_cast<std::uint8_t>(text[1]), want);
            EXPECT_EQ(text[2], '\0');
        }
    }
}

TEST(UpperCase, TheTableNamesExactlyTheSupportedPages) {
    std::vector<std::uint16_t> listed;
    for (const CaseChange& c : case_changes) {
        if (listed.empty() || listed.back() != c.page) listed.push_back(c.page);
    }
    std::vector<std::uint16_t> supported;
    for (const platform::CodePage& page : code_pages()) supported.push_back(page.number);
    EXPECT_EQ(listed, supported);
    EXPECT_EQ(supported.front(), platform::default_code_page);
    EXPECT_EQ(default_national_settings.code_page, platform::default_code_page);
}

const Instance& instance(const testing::Engine& e) {
    return *static_cast<const Instance*>(block_address(e.handle, BlockUse::instance));
}

// [KALVEN] CodePage picks every page upper-casing knows, and only those; the
// formula text is upper-cased by the page picked.
TEST(UpperCase, TheProfileSelectsEachCodePage) {
    for (const platform::CodePage& page : code_pages()) {
        testing::ProfileFile profile("[KALVEN]\nCodePage=" + std::to_string(page.number) + "\n");
        testing::Engine e;
        e.reread_settings();
        EXPECT_EQ(instance(e).national.code_page, page.number);
        for (const CaseChange& c : case_changes) {
            if (c.page != page.number) continue;
            EXPECT_EQ(e.calc(std::string("+\"") + static_cast<char>(c.small) + "\""),
                      std::string(1, static_cast<char>(c.capital)))
                << "page " << c.page << " byte " << int{c.small};
        }
    }
    for (const char* other : {"9999", "1252", "0", "-850", "65536850", "abc", ""}) {
        testing::ProfileFile profile(std::string("[KALVEN]\nCodePage=") + other + "\n");
        testing::Engine e;
        e.reread_settings();
        EXPECT_EQ(instance(e).national.code_page, platform::default_code_page) << other;
    }
}

}  // namespace
}  // namespace kalven
