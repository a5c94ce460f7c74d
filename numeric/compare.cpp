// The order of two stack values.
#include "numeric/arithmetic.h"

namespace kalven::soft {

// Different kinds: the kind that is larger as a signed byte is the larger
// value (positive above negative). Equal kinds: the exponents, then the
// mantissas, as unsigned numbers; for any kind but positive the outcome is
// reversed.
int compare(const StackValue& a, const StackValue& b) {
    const StackValue s = a;
    const StackValue t = b;
    if (s.kind != t.kind) return static_cast<std::int8_t>(s.kind) > static_cast<std::int8_t>(t.kind) ? 1 : -1;
    int order = 0;
    if (s.exponent != t.exponent) {
        order = s.exponent > t.exponent ? 1 : -1;
    } else if (s.mantissa != t.mantissa) {
        order = s.mantissa > t.mantissa ? 1 : -1;
    }
    return s.kind == kind_positive ? order : -order;
}

}  // namespace kalven::soft
