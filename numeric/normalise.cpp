// Normalising and range check, shared by multiplication, division, halving
// and the integer conversions; halving.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

namespace soft {

// A zero mantissa is the zero value; otherwise the mantissa moves left until
// its leading one is in bit 63, the exponent falling by one per shift. An
// exponent of 2047 or more, read as unsigned 16 bits, is ERR: overflow, and
// underflow that wrapped below 0, so underflow never gives zero.
StackValue normalise_and_check(StackValue a) {
    if (a.mantissa == 0) return constants::zero;
    std::uint16_t exponent = a.exponent;
    std::uint64_t mantissa = a.mantissa;
    while ((mantissa & mantissa_leading_one) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    if (exponent > exponent_largest) return constants::err;
    return StackValue{a.kind, exponent, mantissa};
}

// The exponent falls by one; zero stays zero, and underflow gives ERR.
StackValue halve(StackValue a) {
    a.exponent = static_cast<std::uint16_t>(a.exponent - 1);
    return normalise_and_check(a);
}

}  // namespace soft

void halve(Instance& in) {
    if (!prepare_one(in)) return;
    top(in) = soft::halve(top(in));
}

// NA, ERR and strings are left as they are.
void normalise_and_check(Instance& in) {
    if (top(in).is_special()) return;
    top(in) = soft::normalise_and_check(top(in));
}

}  // namespace kalven
