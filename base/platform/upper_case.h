// Upper-casing of a text in place by code page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kalven::platform {

// Byte to byte: the capital of each small letter, every other byte itself.
using CaseTable = std::array<std::uint8_t, 256>;

struct CodePage {
    std::uint16_t number;
    CaseTable upper;
};

// The code pages with letters beyond a to z, the default first: 1004 (the
// Latin-1 desktop page, with the letters of 0x80..0x9F), 850 and 437.
std::span<const CodePage> code_pages();
inline constexpr std::uint16_t default_code_page = 1004;

// The page of that number, or null when it is none of code_pages().
const CodePage* find_code_page(std::uint16_t number);

// Upper-cases by the page's table; a number that is not one of code_pages()
// upper-cases a to z only. Eight bytes below 0x80 are upper-cased at once.
void upper_case_in_place(char* text, std::uint16_t code_page);

// upper_case_in_place of the `length` bytes at `text` (its terminator not
// among them, and no terminator among them), each byte upper-cased also
// written to `copy` at the same offset, and a terminator after them there:
// the text upper-cased and copied in one pass. `copy` holds length + 1
// bytes and does not overlap the text; nothing beyond them is written.
void upper_case_and_copy(char* text, std::size_t length, char* copy, std::uint16_t code_page);

// a to z only, whatever the code page.
inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace kalven::platform
