// Number text: the integer, fixed-decimal and scientific texts that the
// format styles are built from. The fixed-decimal and scientific texts are
// written into the formatting buffer, end in one space (a one-character
// right margin) and a terminator, and report their length with the space.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// "-" for a negative number and the decimal digits of n, terminated, without
// the trailing space. Returns the length. `out` holds at least 7 bytes.
std::uint16_t integer_text(std::int16_t n, char* out);

// The top value with `places` decimal places (0..15), rounded half away
// from zero, with the national decimal character. Removes the value; false
// when it cannot be shown (a magnitude of 2^64 or more once scaled).
bool fixed_decimal_text(Instance& in, int places, std::uint16_t& length);

// The top value as a mantissa with `places` decimal places and a two-digit
// decimal exponent, such as 1.2345679E+14. Removes the value; false when the
// decimal exponent lies beyond -99..99.
bool scientific_text(Instance& in, int places, std::uint16_t& length);

}  // namespace kalven
