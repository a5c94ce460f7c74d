// Number-text conversion state in a data block: the formatting buffer and
// the number parser's flags.
#pragma once

#include <cstdint>

namespace kalven {

inline constexpr int formatting_buffer_size = 80;

struct NumberParseState {
    std::uint8_t negative;
    std::uint8_t point_seen;
    std::uint8_t scale;
    std::uint8_t digit_seen;
};

struct FormatState {
    char buffer[formatting_buffer_size];
    NumberParseState parse;
};

}  // namespace kalven
