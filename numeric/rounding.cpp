// The rounding step, the truncation nudge and the integer part (@INT).
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

namespace soft {

// Half a unit of the 53rd significant bit (2^10) is added to the mantissa; a
// carry out of bit 63 comes back in as the new leading one and raises the
// exponent. The low 11 bits stay: packing drops them, so a packed value is
// rounded to nearest with ties away from zero.
StackValue round_step(StackValue a) {
    const std::uint64_t mantissa = a.mantissa + 0x400;
    if (mantissa < a.mantissa) {
        a.mantissa = (mantissa >> 1) | mantissa_leading_one;
        a.exponent = static_cast<std::uint16_t>(a.exponent + 1);
    } else {
        a.mantissa = mantissa;
    }
    return a;
}

// The rounding step twice: for a value that came from a double, one unit in
// the last place of the double is added to its magnitude, so a value just
// below an integer truncates to that integer.
StackValue truncation_nudge(StackValue a) { return round_step(round_step(a)); }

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

}  // namespace soft

void integer_part(Instance& in) {
    if (!prepare_one(in)) return;
    top(in) = soft::integer_part(top(in));
}

// NA, ERR and strings are left as they are.
void round_step(Instance& in) {
    if (top(in).is_special()) return;
    top(in) = soft::round_step(top(in));
}

}  // namespace kalven
