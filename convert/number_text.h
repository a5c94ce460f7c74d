// Number text: the integer, fixed-decimal and scientific texts that the
// format styles are built from. The fixed-decimal and scientific texts are
// written into the formatting buffer, end in one space (a one-character
// right margin) and a terminator, and report their length with the space.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kalven {

struct Instance;

// The first `c` among the n characters at `text`, or null: memchr, for the
// few characters of a number's text, without the call.
inline const char* find_character(const char* text, std::size_t n, char c) {
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == c) return text + i;
    }
    return nullptr;
}

// "-" for a negative number and the decimal digits of n, terminated, without
// the trailing space. Returns the length. `out` holds at least 7 bytes.
std::uint16_t integer_text(std::int16_t n, char* out);

// The digits of a fixed-decimal text of the whole number n scaled by
// 10^places: at least places + 1 digits, the decimal character in front of
// the last `places` of them (none for 0 places), written at `at` (at most 21
// characters, no terminator). Returns the end. put_fixed_digits_by_division
// writes a digit at a time by division by 10; put_fixed_digits gives the
// same text two digits at a time, and takes the digit at a time itself for
// a decimal character that is a digit.
char* put_fixed_digits_by_division(char* at, std::uint64_t n, int places, char decimal);
char* put_fixed_digits(char* at, std::uint64_t n, int places, char decimal);

// The top value with `places` decimal places (0..15), rounded half away
// from zero, with the national decimal character. Removes the value; false
// when it cannot be shown (a magnitude of 2^64 or more once scaled).
bool fixed_decimal_text(Instance& in, int places, std::uint16_t& length);

// The top value as a mantissa with `places` decimal places and a two-digit
// decimal exponent, such as 1.2345679E+14. Removes the value; false when the
// decimal exponent lies beyond -99..99.
bool scientific_text(Instance& in, int places, std::uint16_t& length);

}  // namespace kalven
