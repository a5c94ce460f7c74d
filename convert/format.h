// Value formatting: the top value becomes text in the text sink.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

inline constexpr std::uint8_t format_general = 0x71;

// Appends the text of the top value in the given format code and width to
// the attached text sink, and removes the value.
void format_value(Instance& in, std::uint8_t code, std::uint16_t width);

}  // namespace kalven
