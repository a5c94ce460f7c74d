/*
 * Does floating-point arithmetic with integer operations on a kind (the sign), a biased exponent
 * and a 64-bit mantissa. Addition, multiplication and division each form a raw result and pass it
 * to normalise_and_check, which restores the leading one and checks the exponent. Bits shifted out
 * are dropped, not rounded.
 */
#include "reference/numeric.h"

namespace kalven::reference {
namespace {

using Wide = unsigned __int128;

std::uint64_t product_by_words(std::uint64_t a, std::uint64_t b) {
    Wide sum = 0;
    for (int i = 0; i < 4; ++i) {
        // Pairs with i + j above 3 are left out together with their carries, so a full 128-bit
        // product can differ in the last bits.
        for (int j = 0; j + i <= 3; ++j) {
            const std::uint64_t ai = (a >> (48 - 16 * i)) & 0xFFFF;
            const std::uint64_t bj = (b >> (48 - 16 * j)) & 0xFFFF;
            if (ai == 0 || bj == 0) continue;
            sum += Wide{ai * bj} << (16 * (6 - i - j));
        }
    }
    return static_cast<std::uint64_t>(sum >> 64);
}

// The long division of a dividend below the divisor (whose leading one is
// set) as four 16-bit digits: an estimate from the top words, corrected down
// while R * 2^16 - q * B (80 bits) is negative; the last remainder is
// dropped.
std::uint64_t quotient_by_long_division(std::uint64_t dividend, std::uint64_t divisor) {
    const Wide mask80 = (Wide{1} << 80) - 1;
    const std::uint64_t divisor_top = divisor >> 48;
    std::uint64_t remainder = dividend;
    std::uint64_t quotient = 0;
    for (int digit = 0; digit < 4; ++digit) {
        // Ignoring the divisor's lower words makes the estimate too high or exact, never too low,
        // so correcting downwards is enough. The cap keeps q within one 16-bit digit.
        std::uint64_t q = (remainder >> 48) >= divisor_top ? 0xFFFF : (remainder >> 32) / divisor_top;
        Wide t = ((Wide{remainder} << 16) - Wide{q} * divisor) & mask80;
        // A negative difference wraps modulo 2^80 and sets bits above 63; a correct remainder is
        // below the divisor and leaves them clear.
        while ((t >> 64) != 0) {
            --q;
            t = ((Wide{remainder} << 16) - Wide{q} * divisor) & mask80;
        }
        quotient = (quotient << 16) | q;
        remainder = static_cast<std::uint64_t>(t);
    }
    return quotient;
}

}  // namespace

}  // namespace kalven::reference

kalven::StackValue kalven::reference::normalise_and_check(StackValue a) {
    std::uint64_t mantissa = a.mantissa;
    // A zero mantissa must leave here, as the loop below would never find a leading one.
    if (mantissa == 0) return constants::zero;
    std::uint16_t exponent = a.exponent;
    while ((mantissa & mantissa_leading_one) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    // An exponent that fell below 0 has wrapped to a large 16-bit value, so it gives ERR too.
    if (exponent > exponent_largest) return constants::err;
    return StackValue{a.kind, exponent, mantissa};
}

kalven::StackValue kalven::reference::add(StackValue a, StackValue b) {
    const bool a_is_aligned = a.exponent <= b.exponent;
    const StackValue s = a_is_aligned ? a : b;
    const StackValue l = a_is_aligned ? b : a;
    std::uint16_t exponent = l.exponent;
    unsigned difference = static_cast<unsigned>(l.exponent - s.exponent);
    // 64 shifts already clear the mantissa. A difference of 27 is taken as 16 + 8 + 3.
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
        const Wide sum = Wide{aligned} + l.mantissa;
        mantissa = static_cast<std::uint64_t>(sum);
        if ((sum >> 64) != 0) {
            // For 1 + 1 the sum is 2^64: the low half is 0, the carry returns as the leading one,
            // and the exponent goes from 0x3FF to 0x400.
            mantissa = (mantissa >> 1) | mantissa_leading_one;
            ++exponent;
        }
    } else {
        mantissa = aligned - l.mantissa;
        // The subtraction wrapped, so l is the larger: negating gives the magnitude, and the
        // result takes l's sign.
        if (aligned < l.mantissa) {
            mantissa = ~mantissa + 1;
            kind = l.kind;
        }
    }
    return normalise_and_check(StackValue{kind, exponent, mantissa});
}

kalven::StackValue kalven::reference::multiply(StackValue a, StackValue b) {
    // For 1 * 1 this gives 0x400 with mantissa 2^62; normalising shifts once and returns to 0x3FF.
    const auto exponent = static_cast<std::uint16_t>(a.exponent + b.exponent - 0x3FE);
    const auto kind = static_cast<std::uint8_t>(a.kind ^ b.kind);
    return normalise_and_check(StackValue{kind, exponent, product_by_words(a.mantissa, b.mantissa)});
}

kalven::StackValue kalven::reference::divide(StackValue a, StackValue b) {
    if (b.top_word() == 0) return constants::err;
    auto exponent = static_cast<std::uint16_t>(a.exponent - (b.exponent - 0x3FF) - 1);
    const auto kind = static_cast<std::uint8_t>(a.kind ^ b.kind);
    std::uint64_t dividend = a.mantissa;
    // Halving keeps the dividend below the divisor, as the long division requires. For 1 / 1 the
    // exponent goes from 0x3FE to 0x3FF and the quotient is 2^63.
    if (b.top_word() <= a.top_word()) {
        dividend >>= 1;
        ++exponent;
    }
    return normalise_and_check(StackValue{kind, exponent, quotient_by_long_division(dividend, b.mantissa)});
}

std::uint64_t kalven::reference::truncated_quotient(std::uint64_t dividend, std::uint64_t divisor) {
    // The divisor must not be 0; the quotient fits 64 bits only when the dividend is below it.
    return static_cast<std::uint64_t>((Wide{dividend} << 64) / divisor);
}

std::uint64_t kalven::reference::quotient_by_reciprocal(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t) {
    return truncated_quotient(dividend, divisor);
}
