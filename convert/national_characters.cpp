#include "convert/national_characters.h"

#include <string_view>

#include "base/code_page_text.h"

namespace kalven {
namespace {

struct CharacterRange {
    char32_t first, last;
};

// The letters among the characters of the engine's pages and their
// neighbours: Basic Latin, the Latin-1 letters and ordinals, Latin Extended
// A and B with IPA, the modifier letters, Greek, and the superscript and
// subscript letters.
constexpr CharacterRange letters[] = {
    {0x0041, 0x005A}, {0x0061, 0x007A}, {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6},
    {0x00D8, 0x00F6}, {0x00F8, 0x02C1}, {0x02C6, 0x02D1}, {0x02E0, 0x02E4}, {0x02EC, 0x02EC}, {0x02EE, 0x02EE},
    {0x0370, 0x0374}, {0x0376, 0x0377}, {0x037A, 0x037D}, {0x037F, 0x037F}, {0x0386, 0x0386}, {0x0388, 0x03F5},
    {0x03F7, 0x03FF}, {0x2071, 0x2071}, {0x207F, 0x207F}, {0x2090, 0x209C},
};

// The number signs that are no decimal digits: superscripts and fractions.
constexpr CharacterRange other_numbers[] = {
    {0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x00BC, 0x00BE}, {0x2070, 0x2070}, {0x2074, 0x2079}, {0x2080, 0x2089},
};

// Quotation marks: ASCII's, the guillemets and the typographic ones.
constexpr CharacterRange quotation_marks[] = {
    {0x0022, 0x0022}, {0x00AB, 0x00AB}, {0x00BB, 0x00BB}, {0x2018, 0x201F}, {0x2039, 0x203A},
};

// Not printable: the controls, the space, and the soft hyphen, which is
// shown only where a line breaks.
constexpr CharacterRange unprintable[] = {
    {0x0000, 0x0020},
    {0x007F, 0x009F},
    {0x00AD, 0x00AD},
    {undefined_character, undefined_character},
};

// The characters the formula language gives a meaning of its own besides
// digits, letters and quotation marks: the operators (and "#" of #AND#,
// "%" of a percentage), the function sign, the currency sign, parentheses,
// and "!" before a reference.
constexpr std::string_view language_characters = "+-*/^=<>&#%!@$()";

template <std::size_t N>
constexpr bool in_ranges(const CharacterRange (&ranges)[N], char32_t c) {
    for (const CharacterRange& r : ranges) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

}  // namespace

bool is_letter(char32_t character) { return in_ranges(letters, character); }

bool is_usable_national_character(char c, std::uint16_t code_page) {
    const char32_t character = page_characters(code_page)[static_cast<unsigned char>(c)];
    if (in_ranges(unprintable, character) || in_ranges(quotation_marks, character)) return false;
    if ((character >= '0' && character <= '9') || in_ranges(other_numbers, character)) return false;
    if (is_letter(character)) return false;
    return character >= 0x80 || language_characters.find(static_cast<char>(character)) == std::string_view::npos;
}

}  // namespace kalven
