// Normalising and range check, shared by multiplication, division, halving
// and the integer conversions; halving.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

namespace soft {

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
