// Software floating-point arithmetic on stack values: 64-bit mantissas, no
// guard bits, truncating multiplication and division. The operations take
// numbers; their forms on the evaluation stack, which prepare the operands
// first (strings become 0, NA and ERR decide), are the evaluator's
// (evaluator/numeric_operations.h).
#pragma once

#include <bit>
#include <cstdint>

#include "numeric/value.h"

namespace kalven {

// --- operations on stack values (operands are numbers) ---------------------
// Each takes numbers (never NA, ERR or a string) and yields a number or ERR.
// The operations every formula of the library is built from are defined
// here, inline, so that a formula keeps its values in registers (a stack
// value, packed, goes through memory when it is passed to a function that
// is not inlined); the rest live in the files named after them.
namespace soft {

// A zero mantissa is the zero value; otherwise the mantissa moves left until
// its leading one is in bit 63, the exponent falling by one per shift. An
// exponent of 2047 or more, read as unsigned 16 bits, is ERR: overflow, and
// underflow that wrapped below 0, so underflow never gives zero.
constexpr StackValue normalise_and_check(StackValue a) {
    if (a.mantissa == 0) return constants::zero;
    const int shift = std::countl_zero(a.mantissa);
    const auto exponent = static_cast<std::uint16_t>(a.exponent - shift);
    if (exponent > exponent_largest) return constants::err;
    return StackValue{a.kind, exponent, a.mantissa << shift};
}

// The kind flips between positive and negative; zero stays zero.
inline StackValue negate(StackValue a) {
    if (!a.is_zero()) a.kind = a.kind == kind_positive ? kind_negative : kind_positive;
    return a;
}

inline StackValue absolute_value(StackValue a) {
    a.kind = kind_positive;
    return a;
}

// The operand with the smaller exponent (A when they are equal) is aligned
// to the other's exponent; bits shifted out of it are lost, and a carry out
// of the sum is shifted back in losing the lowest bit. The difference of two
// magnitudes takes the sign of the larger. An exponent outside 0..2046
// after normalising (overflow, or underflow wrapped below 0) gives ERR.
inline StackValue add(StackValue a, StackValue b) {
    const bool a_is_aligned = a.exponent <= b.exponent;
    const StackValue s = a_is_aligned ? a : b;
    const StackValue l = a_is_aligned ? b : a;
    auto exponent = l.exponent;
    // No guard bits: all of the mantissa is gone from a shift of 64 on.
    const unsigned shift = static_cast<unsigned>(l.exponent - s.exponent);
    const std::uint64_t sig_s = shift >= 64 ? 0 : s.mantissa >> shift;
    const std::uint64_t sig_l = l.mantissa;

    std::uint8_t kind = s.kind;
    std::uint64_t mantissa;
    if (s.kind == l.kind) {
        mantissa = sig_s + sig_l;
        if (mantissa < sig_s) {
            mantissa = (mantissa >> 1) | mantissa_leading_one;
            ++exponent;
        }
    } else if (sig_s >= sig_l) {
        mantissa = sig_s - sig_l;
    } else {
        mantissa = sig_l - sig_s;
        kind = l.kind;
    }
    if (mantissa == 0) return constants::zero;
    if ((mantissa & mantissa_leading_one) == 0) {  // a difference, or an operand not normalised
        const int normalising_shift = std::countl_zero(mantissa);
        exponent = static_cast<std::uint16_t>(exponent - normalising_shift);
        mantissa <<= normalising_shift;
    }
    if (exponent > exponent_largest) return constants::err;
    return StackValue{kind, exponent, mantissa};
}

// A + (-B); a zero B stays positive.
inline StackValue subtract(StackValue a, StackValue b) { return add(a, negate(b)); }

// The upper 64 bits of the sum of the partial products of the 16-bit words
// a_i * b_j (a_0, b_0 most significant) with i + j <= 3: the low words of
// the column i + j = 3 still carry into the result, while the products
// below it are never formed. The product is thus truncated, and may fall a
// few units of its last bit short of the exact truncated product.
//
// The sum is the whole 128-bit product less the products that are never
// formed, those with i + j >= 4: a_2 b_2, a_2 b_3, a_3 b_2 and a_3 b_3 are
// the product of the two low 32-bit halves, and a_1 b_3 and a_3 b_1 weigh
// 2^32 more. One 128-bit multiplication and three small ones, and no chain
// of additions.
constexpr std::uint64_t truncated_product(std::uint64_t a, std::uint64_t b) {
    using Wide = unsigned __int128;
    const Wide whole = Wide{a} * b;
    const std::uint64_t a_1 = (a >> 32) & 0xFFFF;
    const std::uint64_t b_1 = (b >> 32) & 0xFFFF;
    const std::uint64_t a_3 = a & 0xFFFF;
    const std::uint64_t b_3 = b & 0xFFFF;
    const Wide never_formed = Wide{(a & 0xFFFF'FFFF) * (b & 0xFFFF'FFFF)} + (Wide{a_1 * b_3 + a_3 * b_1} << 32);
    return static_cast<std::uint64_t>((whole - never_formed) >> 64);
}

// E = E_A + E_B - 1022 in 16 bits, the sign the exclusive or of the kinds;
// the truncated product is normalised and checked (a zero operand gives 0,
// overflow and underflow give ERR).
inline StackValue multiply(StackValue a, StackValue b) {
    const auto exponent = static_cast<std::uint16_t>(a.exponent + b.exponent - 0x3FE);
    const auto kind = static_cast<std::uint8_t>(a.kind ^ b.kind);
    return normalise_and_check(StackValue{kind, exponent, truncated_product(a.mantissa, b.mantissa)});
}

// Long division of the dividend by the divisor in four 16-bit quotient
// digits; the last remainder is dropped, so the quotient is truncated. The
// dividend is below the divisor, so the quotient fits 64 bits: it is
// floor(dividend * 2^64 / divisor), which is what the digit-by-digit
// division with its corrected estimates yields.
// With a dividend at or above the divisor (a divisor not normalised), the
// quotient's low 64 bits are kept. The compiler makes the 128-bit division a
// call of a division routine: on x86-64 one divide instruction gives the
// same quotient of 128 by 64 bits whenever it fits 64 bits, that is
// whenever the dividend is below the divisor.
inline std::uint64_t truncated_quotient(std::uint64_t dividend, std::uint64_t divisor) {
#if defined(__x86_64__)
    if (dividend < divisor) {
        std::uint64_t quotient;
        std::uint64_t remainder;
        asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(std::uint64_t{0}), "d"(dividend), "rm"(divisor));
        return quotient;
    }
#endif
    using Wide = unsigned __int128;
    return static_cast<std::uint64_t>((Wide{dividend} << 64) / divisor);
}

// The reciprocal of a divisor with its leading one, for quotient_by_reciprocal:
// floor((2^128 - 1) / divisor) - 2^64.
constexpr std::uint64_t reciprocal_of(std::uint64_t divisor) {
    using Wide = unsigned __int128;
    return static_cast<std::uint64_t>(~Wide{0} / divisor - (Wide{1} << 64));
}

// truncated_quotient of a dividend below a divisor with its leading one,
// whose reciprocal is known: a 128-bit product and a 64-bit one in place of
// the division, with at most two corrections (the division of two words by
// one of Moeller and Granlund, "Improved division by invariant integers",
// 2011, here with a low dividend word of zero). The quotient is exact, the
// same floor(dividend * 2^64 / divisor).
constexpr std::uint64_t quotient_by_reciprocal(std::uint64_t dividend, std::uint64_t divisor,
                                               std::uint64_t reciprocal) {
    using Wide = unsigned __int128;
    // (reciprocal * dividend + dividend * 2^64): the low word is the
    // product's, the high word the product's plus the dividend.
    const Wide product = Wide{reciprocal} * dividend;
    auto quotient = static_cast<std::uint64_t>(product >> 64) + dividend + 1;
    const auto low = static_cast<std::uint64_t>(product);
    std::uint64_t remainder = 0 - quotient * divisor;
    // The corrections without branches: which way they go depends on the
    // operands' bits alone.
    const std::uint64_t over = 0 - std::uint64_t{remainder > low};
    quotient += over;
    remainder += divisor & over;
    return quotient + (remainder >= divisor);
}

// divide for a divisor with its leading one whose reciprocal is known.
constexpr StackValue divide_by_reciprocal(StackValue a, StackValue b, std::uint64_t reciprocal) {
    const unsigned halved = b.top_word() <= a.top_word();
    const auto exponent = static_cast<std::uint16_t>(a.exponent - (b.exponent - 0x3FF) - 1 + halved);
    const auto kind = static_cast<std::uint8_t>(a.kind ^ b.kind);
    const std::uint64_t dividend = a.mantissa >> halved;
    return normalise_and_check(StackValue{kind, exponent, quotient_by_reciprocal(dividend, b.mantissa, reciprocal)});
}

// E = E_A - (E_B - 1023) - 1, the sign the exclusive or of the kinds. A zero
// divisor (most significant word 0) gives ERR, 0/0 included. When the
// divisor's top word is not above the dividend's, the dividend is shifted
// right one bit (that bit is lost) and E grows by one, so the quotient of
// the mantissas stays below 2^64.
inline StackValue divide(StackValue a, StackValue b) {
    if (b.is_zero()) return constants::err;
    // The shift without a branch: whether it is taken depends on the
    // operands' bits alone.
    const unsigned halved = b.top_word() <= a.top_word();
    const auto exponent = static_cast<std::uint16_t>(a.exponent - (b.exponent - 0x3FF) - 1 + halved);
    const auto kind = static_cast<std::uint8_t>(a.kind ^ b.kind);
    const std::uint64_t dividend = a.mantissa >> halved;
    return normalise_and_check(StackValue{kind, exponent, truncated_quotient(dividend, b.mantissa)});
}

// The rounding step twice: for a value that came from a double, one unit in
// the last place of the double is added to its magnitude, so a value just
// below an integer truncates to that integer.
inline StackValue truncation_nudge(StackValue a) { return round_step(round_step(a)); }

// -1, 0 or +1. NA, ERR and strings count as positive; zero is recognised by
// its most significant mantissa word.
inline int sign(const StackValue& a) {
    if (a.is_special()) return 1;
    if (a.is_zero()) return 0;
    return a.kind == kind_negative ? -1 : 1;
}

// The exponent falls by one; zero stays zero, and underflow gives ERR.
inline StackValue halve(StackValue a) {
    a.exponent = static_cast<std::uint16_t>(a.exponent - 1);
    return normalise_and_check(a);
}

// From 2^52 on a double has no bits below the binary point and one unit in
// its last place is 1 or more: the nudge would move a whole number to the
// next one, so such magnitudes are truncated without it.
inline constexpr std::uint16_t exponent_without_nudge = 0x3FF + 52;

// Truncation toward zero after the nudge: magnitudes of 2^64 and more are
// whole already, magnitudes below 1 give zero, and otherwise the mantissa
// bits below the binary point are cleared.
inline StackValue integer_part(StackValue a) {
    if (a.exponent < exponent_without_nudge) a = truncation_nudge(a);
    if (a.exponent <= 0x43E) {
        const unsigned fraction_bits = 0x43E - a.exponent;
        if (fraction_bits >= 64) return constants::zero;
        a.mantissa &= ~std::uint64_t{0} << fraction_bits;
    }
    return normalise_and_check(a);
}
}  // namespace soft

}  // namespace kalven
