// Text between UTF-8 and the engine's code pages (resources/code_pages.h):
// the one conversion every host uses, through kalven_from_utf8 and
// kalven_to_utf8, and the profile reader for its values.
//
// Each character of a page is one byte, so a text in the page has as many
// bytes as the UTF-8 text it came from has characters; every character of
// the three pages lies in the Basic Multilingual Plane, three bytes of UTF-8
// at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "resources/code_pages.h"

namespace kalven {

// "No such offset" in a Conversion.
inline constexpr std::size_t no_offset = static_cast<std::size_t>(-1);

// The characters of the page of that number; those of code page 1004, the
// default, for a number that is none of the engine's pages.
const PageCharacters& page_characters(std::uint16_t page);

// The byte that stands for `character` in the page; -1 when the page has
// none (U+FFFD, which stands for the bytes a page leaves undefined, has none
// either).
int page_byte(std::uint16_t page, char32_t character);

// The valid UTF-8 sequence at the start of `text`: its length, 1 to 4, with
// its code point in `code_point`; 0 when none begins there (a continuation
// byte, an overlong form, a surrogate, a code point past U+10FFFF, or a
// sequence cut off by the end).
std::size_t utf8_sequence(std::string_view text, char32_t& code_point);

// What a conversion gave.
struct Conversion {
    // The bytes of the whole conversion (of the text before `stop`, for a
    // conversion from UTF-8 that stopped); only the first `size` of them are
    // written.
    std::size_t length = 0;
    // From UTF-8: the byte offset of the first character that the page lacks
    // or that is not valid UTF-8, where the conversion stopped. To UTF-8: the
    // offset of the first byte that the page leaves undefined, written as
    // U+FFFD. no_offset when there is none.
    std::size_t stop = no_offset;
};

// A UTF-8 text in the page: its first min(length, size) bytes go to `out`
// (null when size is 0), nothing past them.
Conversion utf8_to_page(std::uint16_t page, std::string_view utf8, char* out, std::size_t size);

// A text of the page in UTF-8, each byte the page leaves undefined as
// U+FFFD; its first min(length, size) bytes go to `out`, nothing past them.
Conversion page_to_utf8(std::uint16_t page, std::string_view text, char* out, std::size_t size);

}  // namespace kalven
