// Negation, absolute value and the sign test on the evaluation stack; the
// operations on values are inline in arithmetic.h.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

void negate(Instance& in) {
    if (!prepare_one(in)) return;
    top(in) = soft::negate(top(in));
}

void absolute_value(Instance& in) {
    if (!prepare_one(in)) return;
    top(in) = soft::absolute_value(top(in));
}

int sign_test(const Instance& in) { return soft::sign(top(in)); }

}  // namespace kalven
