// Square root (@SQRT), inline, so that its form on the stack and the arc
// sine and cosine, which take a root first, keep it inlined.
#pragma once

#include "numeric/elementary_constants.h"
#include "numeric/formula.h"
#include "numeric/value.h"

namespace kalven::soft {

// x = f * 2^n with f in [0.5, 1); a linear start for sqrt(f) and four Newton
// steps y = (y + f / y) / 2; an odd n is made even with a factor sqrt(0.5),
// and n / 2 goes into the exponent.
inline StackValue square_root(StackValue x) {
    if (x.is_special()) return constants::err;
    const int sign_of_x = sign(x);
    if (sign_of_x == 0) return constants::zero;
    if (sign_of_x < 0) return constants::err;
    int n = x.exponent - 0x3FE;
    StackValue f = x;
    f.exponent = 0x3FE;
    StackValue y = stored(stored::square_root_b) * f + stored(stored::square_root_a);
    for (int step = 0; step < 4; ++step) y = halved(y + f / y);
    if (n % 2 != 0) {
        ++n;
        y = y * stored(stored::square_root_half);
    }
    y.exponent = static_cast<std::uint16_t>(y.exponent + (n >> 1));
    return y;
}

}  // namespace kalven::soft
