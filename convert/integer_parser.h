// The 16-bit integer parser: a signed decimal integer into a 16-bit value.
#pragma once

#include <cstdint>

namespace kalven {

// Reads an optional sign ("-" or "+") and decimal digits from `position` and
// leaves `position` on the first character after them. No digits give 0. With
// a minus sign the value is the two's complement of the digits (modulo 2^16):
// read it as signed or unsigned as the caller needs. Returns false when the
// digits exceed 65535; `value` and `position` are then meaningless.
bool parse_integer16(const char*& position, std::uint16_t& value);

}  // namespace kalven
