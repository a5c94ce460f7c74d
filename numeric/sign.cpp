// Negation, absolute value and the sign test.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

namespace soft {

// The kind flips between positive and negative; zero stays zero.
StackValue negate(StackValue a) {
    if (!a.is_zero()) a.kind = a.kind == kind_positive ? kind_negative : kind_positive;
    return a;
}

StackValue absolute_value(StackValue a) {
    a.kind = kind_positive;
    return a;
}

// NA, ERR and strings count as positive; zero is recognised by its most
// significant mantissa word.
int sign(const StackValue& a) {
    if (a.is_special()) return 1;
    if (a.is_zero()) return 0;
    return a.kind == kind_negative ? -1 : 1;
}

}  // namespace soft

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
