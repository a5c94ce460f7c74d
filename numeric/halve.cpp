// Halving.
#include "numeric/arithmetic.h"

namespace kalven::soft {

// The exponent falls by one; zero stays zero, and underflow gives ERR.
StackValue halve(StackValue a) {
    a.exponent = static_cast<std::uint16_t>(a.exponent - 1);
    return normalise_and_check(a);
}

}  // namespace kalven::soft
