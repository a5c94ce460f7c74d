// Arc tangent, two-argument arc tangent, arc sine and arc cosine (@ATAN,
// @ATAN2, @ASIN, @ACOS).
#include "numeric/elementary.h"
#include "numeric/elementary_constants.h"
#include "numeric/formula.h"

namespace kalven::soft {

// |x| is reduced to f below 2 - sqrt(3): by 1/f when it is 1 or more (n = 2),
// then by (f sqrt(3) - 1) / (f + sqrt(3)) (n + 1); atan f = f + f (g P(g) / Q(g)),
// g = f^2; the reduction is undone by the offset a[n], negated first when
// n > 1, and the sign of x is restored.
StackValue arc_tangent(NumericScratch& scratch, StackValue x) {
    if (x.is_special()) return constants::err;
    const bool negative = x.kind == kind_negative;
    StackValue f = absolute_value(x);
    unsigned n = 0;
    if (f >= constants::one) {
        f = constants::one / f;
        n = 2;
    }
    if (f >= stored(stored::arc_tangent_bound)) {
        const StackValue root3 = stored(stored::square_root_3);
        f = (f * root3 - constants::one) / (f + root3);
        ++n;
    }
    const StackValue g = f * f;
    const StackValue q =
        set_aside(scratch.elementary, (((g + stored(stored::arc_tangent_q3)) * g + stored(stored::arc_tangent_q2)) * g +
                                       stored(stored::arc_tangent_q1)) *
                                              g +
                                          stored(stored::arc_tangent_q0));
    const StackValue p =
        ((stored(stored::arc_tangent_p3) * g + stored(stored::arc_tangent_p2)) * g + stored(stored::arc_tangent_p1)) *
            g +
        stored(stored::arc_tangent_p0);
    StackValue r = f + f * (g * p / q);
    if (n > 1) r = -r;
    r = r + stored(stored::arc_tangent_offsets[n]);
    return negative ? -r : r;
}

// x = 0 gives +-pi/2 by the sign of y (ERR for y = 0); otherwise atan(y / x),
// moved by pi into the left half plane when x < 0 (y = 0 counting as
// positive there).
StackValue two_argument_arc_tangent(NumericScratch& scratch, StackValue x, StackValue y) {
    if (either_special(x, y)) return constants::err;
    if (x.is_zero()) {
        const int sign_of_y = sign(y);
        if (sign_of_y == 0) return constants::err;
        const StackValue right_angle = stored(stored::pi_over_2);
        return sign_of_y > 0 ? right_angle : -right_angle;
    }
    const StackValue r = arc_tangent(scratch, y / x);
    if (x.kind != kind_negative) return r;
    return sign(y) >= 0 ? r + constants::pi : r - constants::pi;
}

// s = sqrt(1 - x^2), so |x| > 1 gives ERR; asin x = atan2(s, x).
StackValue arc_sine(NumericScratch& scratch, StackValue x) {
    const StackValue s = square_root(constants::one - x * x);
    return two_argument_arc_tangent(scratch, s, x);
}

// acos x = atan2(x, sqrt(1 - x^2)).
StackValue arc_cosine(NumericScratch& scratch, StackValue x) {
    const StackValue s = square_root(constants::one - x * x);
    return two_argument_arc_tangent(scratch, x, s);
}

}  // namespace kalven::soft
