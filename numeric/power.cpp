// The integer power and the operator ^.
#include "numeric/elementary.h"
#include "numeric/formula.h"

namespace kalven::soft {

// Binary powering of the base, the base squared in 64 bits, the accumulator
// held as a packed double and so rounded to 53 bits after each product; a
// negative n gives the reciprocal. b^0 is 1, and ERR for a zero base. An
// overflow or underflow in any product is ERR.
StackValue integer_power(NumericScratch& scratch, StackValue base, std::int16_t n) {
    if (base.is_special()) return constants::err;
    if (n == 0) return base.is_zero() ? constants::err : constants::one;
    std::uint64_t& accumulator = scratch.elementary;
    accumulator = pack(constants::one);
    unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    for (;;) {
        if (m % 2 != 0) accumulator = pack(base * unpack(accumulator));
        m /= 2;
        if (m == 0) break;
        base = base * base;
    }
    const StackValue a = unpack(accumulator);
    return n < 0 ? constants::one / a : a;
}

// An exact integer exponent from -32767 to 32767 takes the integer power;
// otherwise 0 ^ y is 0, a negative base is ERR, and x ^ y = e^(y ln x).
StackValue power(NumericScratch& scratch, StackValue x, StackValue y) {
    if (either_special(x, y)) return constants::err;
    std::int16_t n = 0;
    if (to_small_integer(y, n)) return integer_power(scratch, x, n);
    const int sign_of_x = sign(x);
    if (sign_of_x == 0) return constants::zero;
    if (sign_of_x < 0) return constants::err;
    return exponential(scratch, y * natural_logarithm(scratch, x));
}

}  // namespace kalven::soft
