// Sine, cosine and tangent (@SIN, @COS, @TAN).
#include "numeric/elementary.h"
#include "numeric/elementary_constants.h"
#include "numeric/formula.h"

namespace kalven::soft {

namespace {

// Inlined, as are the two below: a stack value passed to a function goes
// through memory.

// p(w) = k0 + k1 w + ... + k6 w^6 by Horner's rule.
[[gnu::always_inline]] inline StackValue polynomial(const std::array<std::uint64_t, 7>& k, StackValue w) {
    StackValue p = stored(k[6]);
    for (int i = 5; i >= 0; --i) p = p * w + stored(k[static_cast<std::size_t>(i)]);
    return p;
}

// sin(pi v / 4) for v in [0, 1].
[[gnu::always_inline]] inline StackValue quarter_sine(StackValue v) {
    return v * polynomial(stored::sine_coefficients, v * v);
}

// cos(pi v / 4) for v in [0, 1].
[[gnu::always_inline]] inline StackValue quarter_cosine(StackValue v) {
    return polynomial(stored::cosine_coefficients, v * v);
}

}  // namespace

// t = 4|x| / pi splits into the octant k and the fraction u; the octant
// (with 4 more for a negative x) chooses the sine or the cosine of u or of
// 1 - u, and the sign. From |x| = 8192 pi on, k no longer fits and the
// result is ERR.
StackValue sine(StackValue x) {
    if (x.is_special()) return constants::err;
    const int offset = x.kind == kind_negative ? 4 : 0;
    StackValue t = absolute_value(x) / constants::pi;
    if (t.is_special()) return constants::err;
    t.exponent = static_cast<std::uint16_t>(t.exponent + 2);
    std::int16_t k = 0;
    if (!to_integer16(t, k)) return constants::err;
    const StackValue u = t - from_integer16(k);
    const StackValue rest = -u + constants::one;
    switch ((offset + k) % 8) {
        case 0:
            return quarter_sine(u);
        case 1:
            return quarter_cosine(rest);
        case 2:
            return quarter_cosine(u);
        case 3:
            return quarter_sine(rest);
        case 4:
            return -quarter_sine(u);
        case 5:
            return -quarter_cosine(rest);
        case 6:
            return -quarter_cosine(u);
        default:
            return -quarter_sine(rest);
    }
}

// The sine of x + pi / 2, with pi / 2 the stack constant pi halved.
StackValue cosine(StackValue x) { return sine(x + halved(constants::pi)); }

// A zero cosine gives ERR through the division.
StackValue tangent(StackValue x) { return sine(x) / cosine(x); }

}  // namespace kalven::soft
