// Which bytes of each code page can be national characters.
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>

#include "base/code_page_text.h"
#include "convert/national_characters.h"

namespace kalven {
namespace {

constexpr std::uint16_t pages[] = {1004, 850, 437};

// The letters of every page are those glibc's C.UTF-8 locale calls
// alphabetic.
TEST(NationalCharacters, TheLettersOfEveryPageAreGlibcs) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
    for (const std::uint16_t page : pages) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char32_t c = page_characters(page)[byte];
            if (c == undefined_character) continue;
            EXPECT_EQ(is_letter(c), std::iswalpha(static_cast<wint_t>(c)) != 0)
                << page << " byte 0x" << std::hex << byte << " U+" << static_cast<unsigned>(c);
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(NationalCharacters, OnlyCharactersNothingElseCanBeMistakenFor) {
    struct Case {
        std::uint16_t page;
        std::string bytes;
        bool usable;
    };
    const Case cases[] = {
        {1004, ".,;:'?_|~[]{}\\`", true},
        {1004, "\xB7\xA0\x95\x96\x97\xA7\xB0\xD7\xF7\x98", true},  // · no-break space • – — § ° × ÷ ˜
        {850, "\xFA\xFF\xC4\xB3", true},                           // · no-break space, box drawing
        {437, "\xFA\xF9\xEC", true},                               // · ∙ ∞
        {1004, "0123456789\xB2\xB3\xB9\xBC\xBD\xBE", false},       // digits, superscripts, fractions
        {1004, "AZaz\xC0\xE9\xDF\xFF\xAA\xBA\xB5\x8A\x9A\x8C\x9C\x9F\x88", false},  // letters, ordinals, ˆ
        {850, "\x80\x82\xD5\xE1\xA6", false},                                       // Ç é ı ß ª
        {437, "\xE0\xE3\xFC", false},                                               // α π ⁿ
        {1004, "+-*/^=<>&#%!@$()", false},                                          // the formula language's own
        {1004, "\"\x82\x84\x8B\x9B\x91\x92\x93\x94\xAB\xBB", false},                // quotation marks
        {850, "\xAE\xAF", false},                                                   // « »
        {1004, std::string(" \t\n\r\x7F\xAD", 6) + std::string(1, '\0'), false},    // space, controls, soft hyphen
        {1004, "\x80\x81\x83\x8D\x8E\x8F\x90\x9D\x9E", false},                      // undefined
        {850, "\xFA", true},
        {1004, "\xFA", false},  // the same byte is ú in 1004
    };
    for (const Case& c : cases) {
        for (const char byte : c.bytes) {
            EXPECT_EQ(is_usable_national_character(byte, c.page), c.usable)
                << c.page << " byte 0x" << std::hex << (static_cast<unsigned>(byte) & 0xFF);
        }
    }
}

}  // namespace
}  // namespace kalven
