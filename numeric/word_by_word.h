// The inline operations of arithmetic.h as the 16-bit words do them: the
// aligned mantissa shifted by whole words, a byte, then bit by bit; the
// products of the words one at a time; the long division one 16-bit digit
// at a time with its corrected estimates; normalising one bit at a time.
// These are the definitions the fast forms in arithmetic.h give the bits of:
// nothing in the engine calls them, the differential tests and the fuzz
// target compare the two.
//
// Operands are numbers as the stack holds them: zero, a mantissa with its
// leading one, or (from a subnormal double) exponent 0 with the top word
// clear. The division's divisor, when its top word is not zero, has its
// leading one.
#pragma once

#include <cstdint>

#include "numeric/value.h"

namespace kalven::soft {

// Normalising one bit at a time, the exponent falling by one per shift in 16
// bits; an exponent of 2047 or more is ERR.
inline StackValue normalise_bit_by_bit(StackValue a) {
    std::uint64_t mantissa = a.mantissa;
    if (mantissa == 0) return constants::zero;
    std::uint16_t exponent = a.exponent;
    while ((mantissa & mantissa_leading_one) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    if (exponent > exponent_largest) return constants::err;
    return StackValue{a.kind, exponent, mantissa};
}

// Addition as the words do it: the aligned mantissa moves right by whole
// 16-bit words, then a byte, then bit by bit; a carry comes back in from the
// left; the result is normalised one bit at a time.
inline StackValue add_by_words(StackValue a, StackValue b) {
    const bool a_is_aligned = a.exponent <= b.exponent;
    const StackValue s = a_is_aligned ? a : b;
    const StackValue l = a_is_aligned ? b : a;
    std::uint16_t exponent = l.exponent;
    unsigned difference = static_cast<unsigned>(l.exponent - s.exponent);
    if (difference > 64) difference = 64;
    std::uint64_t aligned = s.mantissa;
    for (; difference >= 16; difference -= 16) aligned >>= 16;
    if (difference >= 8) {
        aligned >>= 8;
        difference -= 8;
    }
    for (; difference > 0; --difference) aligned >>= 1;
    std::uint8_t kind = s.kind;
    std::uint64_t mantissa;
    if (s.kind == l.kind) {
        const unsigned __int128 sum = static_cast<unsigned __int128>(aligned) + l.mantissa;
        mantissa = static_cast<std::uint64_t>(sum);
        if ((sum >> 64) != 0) {
            mantissa = (mantissa >> 1) | mantissa_leading_one;
            ++exponent;
        }
    } else {
        mantissa = aligned - l.mantissa;
        if (aligned < l.mantissa) {
            mantissa = ~mantissa + 1;
            kind = l.kind;
        }
    }
    return normalise_bit_by_bit(StackValue{kind, exponent, mantissa});
}

// The upper 64 bits of the sum of the 16-bit partial products a_i * b_j
// (a_0, b_0 most significant) with i + j <= 3, each formed and added on its
// own; a zero word forms no product.
inline std::uint64_t product_by_words(std::uint64_t a, std::uint64_t b) {
    using Wide = unsigned __int128;
    Wide sum = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j + i <= 3; ++j) {
            const std::uint64_t ai = (a >> (48 - 16 * i)) & 0xFFFF;
            const std::uint64_t bj = (b >> (48 - 16 * j)) & 0xFFFF;
            if (ai == 0 || bj == 0) continue;
            sum += Wide{ai * bj} << (16 * (6 - i - j));
        }
    }
    return static_cast<std::uint64_t>(sum >> 64);
}

// E = E_A + E_B - 1022 in 16 bits, the sign the exclusive or of the kinds,
// the product of the words normalised bit by bit.
inline StackValue multiply_by_words(StackValue a, StackValue b) {
    const auto exponent = static_cast<std::uint16_t>(a.exponent + b.exponent - 0x3FE);
    const auto kind = static_cast<std::uint8_t>(a.kind ^ b.kind);
    return normalise_bit_by_bit(StackValue{kind, exponent, product_by_words(a.mantissa, b.mantissa)});
}

// The long division of a dividend below the divisor (whose leading one is
// set) as four 16-bit digits: an estimate from the top words, corrected down
// while R * 2^16 - q * B (80 bits) is negative; the last remainder is
// dropped.
inline std::uint64_t quotient_by_long_division(std::uint64_t dividend, std::uint64_t divisor) {
    using Wide = unsigned __int128;
    const Wide mask80 = (Wide{1} << 80) - 1;
    const std::uint64_t divisor_top = divisor >> 48;
    std::uint64_t remainder = dividend;
    std::uint64_t quotient = 0;
    for (int digit = 0; digit < 4; ++digit) {
        std::uint64_t q = (remainder >> 48) >= divisor_top ? 0xFFFF : (remainder >> 32) / divisor_top;
        Wide t = ((Wide{remainder} << 16) - Wide{q} * divisor) & mask80;
        while ((t >> 64) != 0) {
            --q;
            t = ((Wide{remainder} << 16) - Wide{q} * divisor) & mask80;
        }
        quotient = (quotient << 16) | q;
        remainder = static_cast<std::uint64_t>(t);
    }
    return quotient;
}

// E = E_A - (E_B - 1023) - 1 in 16 bits, the sign the exclusive or of the
// kinds. A divisor whose top word is 0 gives ERR. When the divisor's top word
// is not above the dividend's, the dividend loses its lowest bit to a shift
// right and E grows by one; the long division's quotient is normalised bit
// by bit.
inline StackValue divide_by_words(StackValue a, StackValue b) {
    if (b.top_word() == 0) return constants::err;
    auto exponent = static_cast<std::uint16_t>(a.exponent - (b.exponent - 0x3FF) - 1);
    const auto kind = static_cast<std::uint8_t>(a.kind ^ b.kind);
    std::uint64_t dividend = a.mantissa;
    if (b.top_word() <= a.top_word()) {
        dividend >>= 1;
        ++exponent;
    }
    return normalise_bit_by_bit(StackValue{kind, exponent, quotient_by_long_division(dividend, b.mantissa)});
}

}  // namespace kalven::soft
