// The general number style, the engine's result format: an exact small
// integer as such, other numbers with up to ten decimal places and their
// trailing zeros removed, and the scientific form when the integer part is
// too wide or the number too large or too small.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// The top value in the general style into the formatting buffer, with the
// trailing space; `width` 0 means no width (the integer part may then take
// 15 characters). Removes the value; false when it cannot be shown.
bool general_style(Instance& in, std::uint16_t width, std::uint16_t& length);

}  // namespace kalven
