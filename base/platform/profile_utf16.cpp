/*
 * Recognises UTF-16 settings text and turns it into UTF-8 in one pass. The byte order is settled
 * first, then units are read one by one, surrogate pairs joined and each character appended. A
 * lone surrogate costs its whole line but not the line feed, so line numbers still match the
 * source.
 */
#include "base/platform/profile_utf16.h"

namespace kalven::platform {

bool looks_like_utf16(const std::string& text) {
    if (text.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(text[0]), b1 = static_cast<unsigned char>(text[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return true;
    }
    return text.find('\0') != std::string::npos;
}

namespace {

// Expects a whole character, never a surrogate half; the caller filters those out. For example,
// 0xE9 takes the two-byte branch and becomes 0xC3 0xA9.
void put_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::optional<Utf16Text> utf16_to_utf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t start = 0;
    bool little = true;
    if (text.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        start = 2;
    } else if (text.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        start = 2;
        little = false;
    } else {
        // Without a mark, a NUL at an odd offset is the high byte of a little-endian unit: 0x41
        // 0x00 has it at 1, 0x00 0x41 at 0.
        const std::size_t nul = text.find('\0');
        little = nul == std::string::npos || nul % 2 == 1;
    }
    if ((text.size() - start) % 2 != 0) return std::nullopt;
    const std::size_t units = (text.size() - start) / 2;
    const auto unit = [&](std::size_t i) -> char32_t {
        const std::size_t at = start + 2 * i;
        return little ? bytes[at] | (bytes[at + 1] << 8) : (bytes[at] << 8) | bytes[at + 1];
    };

    Utf16Text result;
    std::string& out = result.text;
    out.reserve(units);
    int line = 1;
    bool losing_line = false;  // skipping to the end of a line that held a lone surrogate
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unit(i);
        // Tested before losing_line, so that a dropped line still ends and the next is read
        // normally.
        if (c == '\n') {
            ++line;
            losing_line = false;
            out += '\n';
            continue;
        }
        if (losing_line) continue;
        if (is_high_surrogate(c) && i + 1 < units && is_low_surrogate(unit(i + 1))) {
            // The increment consumes the low half too. 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
        } else if (is_high_surrogate(c) && i + 1 == units) {
            return std::nullopt;  // a pair cut off at the end
        } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
            // The line is dropped from its beginning to its line feed, which
            // is kept.
            out.erase(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
            // Lines count from 1, which leaves 0 free to mean none lost.
            if (result.first_lost_line == 0) result.first_lost_line = line;
            losing_line = true;
            continue;
        }
        put_utf8(c, out);
    }
    return result;
}

}  // namespace kalven::platform
