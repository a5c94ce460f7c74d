// A profile saved as UTF-16, as some editors write an INI file, read as the
// UTF-8 text that the rest of the profile reader takes.
#pragma once

#include <optional>
#include <string>

namespace kalven::platform {

// True when the text is UTF-16: it begins with a byte-order mark, or it holds
// a NUL byte, which no single-byte or UTF-8 text of settings does.
bool looks_like_utf16(const std::string& text);

struct Utf16Text {
    std::string text;         // in UTF-8, one line for every line of the original
    int first_lost_line = 0;  // the first line left empty for a lone surrogate; 0: none
};

// The text converted, without its byte-order mark. Its order of bytes is the
// mark's, or, without one, that of the first NUL byte (0x41 0x00 is "A" in
// the little-endian order). A line that holds half of a surrogate pair alone
// is left empty, so that no value is read with a character missing. Empty
// when the text is not whole UTF-16 (it ends in the middle of a unit or of a
// pair).
std::optional<Utf16Text> utf16_to_utf8(const std::string& text);

}  // namespace kalven::platform
