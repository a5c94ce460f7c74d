// Natural and common logarithm (@LN, @LOG).
#include "numeric/elementary.h"
#include "numeric/elementary_constants.h"
#include "numeric/formula.h"

namespace kalven::soft {

// x = f * 2^n with f in [sqrt(0.5), sqrt(2)) after adjusting n;
// z = (f - 1) / ((f + 1) / 2), w = z^2, ln f = z + z * (w / B(w) * A(w)), and
// n ln 2 is added in two parts, the small correction first.
StackValue natural_logarithm(NumericScratch& scratch, StackValue x) {
    if (x.is_special() || sign(x) <= 0) return constants::err;
    int n = x.exponent - 0x3FE;
    StackValue f = x;
    f.exponent = 0x3FE;
    StackValue numerator;
    StackValue denominator;
    if (f >= stored(stored::square_root_half)) {
        numerator = f - constants::one;
        denominator = halved(f) + constants::half;
    } else {
        --n;
        numerator = f - constants::half;
        denominator = halved(numerator) + constants::half;
    }
    const StackValue z = numerator / denominator;
    const StackValue w = z * z;
    const StackValue a =
        set_aside(scratch.elementary,
                  (stored(stored::logarithm_a2) * w + stored(stored::logarithm_a1)) * w + stored(stored::logarithm_a0));
    const StackValue b =
        ((w + stored(stored::logarithm_b2)) * w + stored(stored::logarithm_b1)) * w + stored(stored::logarithm_b0);
    const StackValue r = z + z * (w / b * a);
    const StackValue scale = from_integer16(static_cast<std::int16_t>(n));
    return (r + scale * stored(stored::ln2_low)) + scale * stored(stored::ln2_high);
}

StackValue common_logarithm(NumericScratch& scratch, StackValue x) {
    return natural_logarithm(scratch, x) * stored(stored::log10_e);
}

}  // namespace kalven::soft
