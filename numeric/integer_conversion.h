// Conversions between stack values and 16-bit and 32-bit integers, inline:
// every number literal and every integer argument goes through them.
#pragma once

#include <bit>
#include <cstdint>

#include "numeric/arithmetic.h"
#include "numeric/value.h"

namespace kalven::soft {

// The magnitude (-32768 taken as 32768) in the top word, shifted left until
// its top bit is set, with the exponent 1038 less the shifts; the shifts are
// the magnitude's leading zero bits.
inline StackValue from_integer16(std::int16_t n) {
    if (n == 0) return constants::zero;
    const std::uint8_t kind = n < 0 ? kind_negative : kind_positive;
    const auto magnitude = static_cast<std::uint16_t>(n < 0 ? -n : n);
    const int shifts = std::countl_zero(magnitude);
    return StackValue{kind, static_cast<std::uint16_t>(0x40E - shifts), std::uint64_t{magnitude} << (48 + shifts)};
}

// The magnitude in the top two words with the exponent 1054, normalised.
inline StackValue from_integer32(std::int32_t n) {
    const std::uint32_t magnitude = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    const std::uint8_t kind = n < 0 ? kind_negative : kind_positive;
    return normalise_and_check(StackValue{kind, 0x41E, std::uint64_t{magnitude} << 32});
}

// The value as a 16-bit integer, truncated toward zero after the truncation
// nudge; a string gives 0. Below 1 is 0; 32768 and above (NA and ERR too)
// fail; otherwise the mantissa moves right by 1038 - exponent bits and its
// top word is the magnitude.
inline bool to_integer16(StackValue a, std::int16_t& n) {
    if (a.is_string()) {
        n = 0;
        return true;
    }
    a = truncation_nudge(a);
    if (a.exponent < 0x3FF) {
        n = 0;
        return true;
    }
    if (a.exponent > 0x40D) return false;
    const auto magnitude = static_cast<std::int16_t>(a.mantissa >> (48 + 0x40E - a.exponent));
    n = static_cast<std::int16_t>(a.kind == kind_negative ? -magnitude : magnitude);
    return true;
}

// An exact integer from -32767 to 32767, false otherwise. No nudge: zero,
// or an exponent from 1023 to 1037 with the lower three mantissa words zero
// and no one bit of the top word below the binary point.
inline bool to_small_integer(StackValue a, std::int16_t& n) {
    if (a.is_special()) return false;
    if (a.is_zero()) {
        n = 0;
        return true;
    }
    if (a.exponent < 0x3FF || a.exponent > 0x40D) return false;
    if ((a.mantissa & 0x0000'FFFF'FFFF'FFFFULL) != 0) return false;
    const unsigned fraction_bits = 0x40E - a.exponent;
    const std::uint16_t word = a.top_word();
    if ((word & ((1u << fraction_bits) - 1)) != 0) return false;
    const auto magnitude = static_cast<std::int16_t>(word >> fraction_bits);
    n = static_cast<std::int16_t>(a.kind == kind_negative ? -magnitude : magnitude);
    return true;
}

}  // namespace kalven::soft
