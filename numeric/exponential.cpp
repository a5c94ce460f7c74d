// Exponential (@EXP).
#include "numeric/elementary.h"
#include "numeric/elementary_constants.h"
#include "numeric/formula.h"

namespace kalven::soft {

// e^x = 2^N * e^g with N = x / ln 2 rounded to an integer and g = x - N ln 2;
// e^g = 2 * (0.5 + gP(z) / (Q(z) - gP(z))), z = g^2, and the factor 2^(N+1)
// goes straight into the exponent.
StackValue exponential(NumericScratch& scratch, StackValue x) {
    if (x.is_special()) return constants::err;
    if (x.is_zero()) return constants::one;
    const StackValue bound = stored(stored::exponential_bound);
    if (x >= bound) return constants::err;
    if (x < -bound) return constants::zero;

    StackValue product = x * stored(stored::inverse_ln2);
    product = is_negative(product) ? product - constants::half : product + constants::half;
    std::int16_t n = 0;
    to_integer16(product, n);  // within -1023..1023 below the bound

    const StackValue g = x - from_integer16(n) * stored(stored::ln2);
    const StackValue z = g * g;
    const StackValue q =
        set_aside(scratch.elementary,
                  (stored(stored::exponential_q2) * z + stored(stored::exponential_q1)) * z + constants::half);
    const StackValue gp = g * ((stored(stored::exponential_p2) * z + stored(stored::exponential_p1)) * z +
                               stored(stored::exponential_p0));
    StackValue r = gp / (q - gp) + constants::half;
    if (r.is_special()) return constants::err;
    r.exponent = static_cast<std::uint16_t>(r.exponent + n + 1);
    return r;
}

}  // namespace kalven::soft
