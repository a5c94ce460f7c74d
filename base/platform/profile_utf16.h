// A profile saved as UTF-16, as some editors write an INI file, read as the
// single-byte text of code page 1004 that the rest of the profile reader
// takes.
#pragma once

#include <optional>
#include <string>

namespace kalven::platform {

// True when the text is UTF-16: it begins with a byte-order mark, or it holds
// a NUL byte, which no single-byte text of settings does.
bool looks_like_utf16(const std::string& text);

struct Utf16Text {
    std::string text;         // in code page 1004, one line for every line of the original
    int first_lost_line = 0;  // the first line left empty for a character the page lacks; 0: none
};

// The text converted, without its byte-order mark. Its order of bytes is the
// mark's, or, without one, that of the first NUL byte (0x41 0x00 is "A" in
// the little-endian order). A line that holds a character code page 1004
// cannot hold is left empty, so that no value is read with a character
// missing. Empty when the text is not whole UTF-16 (it ends in the middle of
// a character) or the conversion is not to be had.
std::optional<Utf16Text> utf16_to_code_page(const std::string& text);

}  // namespace kalven::platform
