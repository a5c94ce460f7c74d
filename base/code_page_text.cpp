/*
 * Converts text between UTF-8 and one-byte code pages, in both directions from the same page
 * tables. For writing into a page, each table is inverted and sorted at compile time; reading a
 * page indexes its table directly. Compile-time checks prove that ASCII maps to itself and that no
 * character has two bytes, and the conversions rely on this by passing bytes below 0x80 through
 * without a lookup. Both conversions go on counting when the output is full, so a caller can
 * measure with size 0 and then convert into a buffer of that length.
 */
#include "base/code_page_text.h"

#include <algorithm>
#include <cstring>

namespace kalven {
namespace {

// Every page writes ASCII as ASCII: a byte below 0x80 is its own character.
constexpr bool ascii_as_ascii(const PageCharacters& page) {
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        if (page[byte] != byte) return false;
    }
    return true;
}
constexpr bool every_page_ascii_as_ascii() {
    for (const CodePageCharacters& p : code_page_characters) {
        if (!ascii_as_ascii(p.characters)) return false;
    }
    return true;
}
static_assert(every_page_ascii_as_ascii());

// A page's bytes 0x80..0xFF by their character, for writing into the page:
// the defined ones sorted by character, so a character is found by halving.
struct ByteOfCharacter {
    char16_t character;
    std::uint8_t byte;
};
struct PageInverse {
    std::array<ByteOfCharacter, 128> entries{};
    // Entries from count on are zero filler; including them in a search would break its sorted
    // order.
    std::size_t count = 0;
};

constexpr PageInverse inverse_of(const PageCharacters& page) {
    PageInverse inverse;
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        // Left out, so a search never finds the marker character and several undefined bytes do
        // not count as duplicates in one_byte_each.
        if (page[byte] == undefined_character) continue;
        inverse.entries[inverse.count++] = ByteOfCharacter{page[byte], static_cast<std::uint8_t>(byte)};
    }
    // Sorted by insertion: a constant expression, and 128 entries at most.
    for (std::size_t i = 1; i < inverse.count; ++i) {
        const ByteOfCharacter entry = inverse.entries[i];
        std::size_t j = i;
        // Larger entries move up one place until the gap fits: with characters 5, 9, 7, the 7
        // moves the 9 up, stops at the 5 and gives 5, 7, 9.
        for (; j > 0 && inverse.entries[j - 1].character > entry.character; --j) {
            inverse.entries[j] = inverse.entries[j - 1];
        }
        inverse.entries[j] = entry;
    }
    return inverse;
}

// No two bytes of a page stand for the same character, and none of the
// upper half for an ASCII one: writing a text and reading it back gives it.
constexpr bool one_byte_each(const PageInverse& inverse) {
    for (std::size_t i = 0; i < inverse.count; ++i) {
        if (inverse.entries[i].character < 0x80) return false;
        // Comparing neighbours is enough because equal characters lie side by side once sorted.
        if (i > 0 && inverse.entries[i - 1].character == inverse.entries[i].character) return false;
    }
    return true;
}

// Kept in the order of code_page_characters, so one result of page_index serves both arrays.
constexpr std::array<PageInverse, code_page_characters.size()> inverses = [] {
    std::array<PageInverse, code_page_characters.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = inverse_of(code_page_characters[i].characters);
    return all;
}();
constexpr bool every_inverse_one_byte_each() {
    for (const PageInverse& inverse : inverses) {
        if (!one_byte_each(inverse)) return false;
    }
    return true;
}
static_assert(every_inverse_one_byte_each());
static_assert(code_page_characters[0].number == 1004, "the default page comes first");

std::size_t page_index(std::uint16_t page) {
    for (std::size_t i = 0; i < code_page_characters.size(); ++i) {
        if (code_page_characters[i].number == page) return i;
    }
    // An unknown number gets the default page, so callers can index with the result unchecked.
    return 0;
}

int inverse_byte(const PageInverse& inverse, char32_t character) {
    if (character > 0xFFFF) return -1;
    const auto end = inverse.entries.begin() + static_cast<std::ptrdiff_t>(inverse.count);
    const auto found =
        std::lower_bound(inverse.entries.begin(), end, character,
                         [](const ByteOfCharacter& entry, char32_t wanted) { return entry.character < wanted; });
    // The search gives the first entry not below the character, which may be the end or a larger
    // character, so both are ruled out.
    return found != end && found->character == character ? found->byte : -1;
}

constexpr char replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Writes a character of the Basic Multilingual Plane as UTF-8 into `to`
// (room for three bytes); returns its length.
std::size_t put_utf8(char16_t c, char* to) {
    if (c < 0x80) {
        to[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        to[0] = static_cast<char>(0xC0 | (c >> 6));
        to[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    // For example, 0x20AC splits into 2, 0x02 and 0x2C and becomes E2 82 AC.
    to[0] = static_cast<char>(0xE0 | (c >> 12));
    to[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    to[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

}  // namespace

const PageCharacters& page_characters(std::uint16_t page) { return code_page_characters[page_index(page)].characters; }

int page_byte(std::uint16_t page, char32_t character) {
    // Answered here because the inverses hold only the upper half of a page.
    if (character < 0x80) return static_cast<int>(character);
    return inverse_byte(inverses[page_index(page)], character);
}

std::size_t utf8_sequence(std::string_view text, char32_t& code_point) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t value;
    char32_t least;
    // The lead byte fixes the length, its own payload bits and the least value that needs that
    // length. C0 and C1 are refused because they could only begin overlong forms of ASCII, and F5
    // upwards because they would pass U+10FFFF.
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // Must come before the loop, which reads length bytes unchecked.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Catches what the byte patterns let through: E0 80 80 gives 0, below 0x800; ED A0 80 gives
    // the surrogate 0xD800; F4 90 80 80 gives 0x110000. The caller's code_point is untouched on
    // failure.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    code_point = value;
    return length;
}

Conversion utf8_to_page(std::uint16_t page, std::string_view utf8, char* out, std::size_t size) {
    const PageInverse& inverse = inverses[page_index(page)];
    Conversion c;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[at]);
        int byte = lead;
        std::size_t length = 1;
        if (lead >= 0x80) {
            char32_t code_point = 0;
            length = utf8_sequence(utf8.substr(at), code_point);
            // Malformed input and a character the page lacks both become -1 and stop the
            // conversion at the sequence's first byte.
            byte = length == 0 ? -1 : inverse_byte(inverse, code_point);
            if (byte < 0) {
                c.stop = at;
                return c;
            }
        }
        // The length grows even when nothing is written, so out is never touched when size is 0.
        if (c.length < size) out[c.length] = static_cast<char>(byte);
        ++c.length;
        at += length;
    }
    return c;
}

Conversion page_to_utf8(std::uint16_t page, std::string_view text, char* out, std::size_t size) {
    const PageCharacters& characters = page_characters(page);
    Conversion c;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        char sequence[3];
        std::size_t length;
        if (byte < 0x80) {
            sequence[0] = static_cast<char>(byte);
            length = 1;
        } else if (characters[byte] == undefined_character) {
            // Only the first undefined byte is recorded; unlike utf8_to_page, the conversion
            // carries on to the end.
            if (c.stop == no_offset) c.stop = at;
            std::memcpy(sequence, replacement, 3);
            length = 3;
        } else {
            length = put_utf8(characters[byte], sequence);
        }
        // Room is checked byte by byte, so a short buffer can end inside a character: with size 2,
        // E2 82 AC leaves E2 82 and a length of 3.
        for (std::size_t i = 0; i < length; ++i, ++c.length) {
            if (c.length < size) out[c.length] = sequence[i];
        }
    }
    return c;
}

}  // namespace kalven
