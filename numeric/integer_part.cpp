// The integer part (@INT), truncated toward zero after the truncation nudge.
#include "numeric/arithmetic.h"

namespace kalven::soft {

// From 2^52 on a double has no bits below the binary point and one unit in
// its last place is 1 or more: the nudge would move a whole number to the
// next one, so such magnitudes are truncated without it.
inline constexpr std::uint16_t exponent_without_nudge = 0x3FF + 52;

// Truncation toward zero after the nudge: magnitudes of 2^64 and more are
// whole already, magnitudes below 1 give zero, and otherwise the mantissa
// bits below the binary point are cleared.
StackValue integer_part(StackValue a) {
    if (a.exponent < exponent_without_nudge) a = truncation_nudge(a);
    if (a.exponent <= 0x43E) {
        const unsigned fraction_bits = 0x43E - a.exponent;
        if (fraction_bits >= 64) return constants::zero;
        a.mantissa &= ~std::uint64_t{0} << fraction_bits;
    }
    return normalise_and_check(a);
}

}  // namespace kalven::soft
