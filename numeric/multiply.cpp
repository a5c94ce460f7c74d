// Multiplication on the evaluation stack; the operation on values is
// inline in arithmetic.h.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

void multiply(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, soft::multiply(second(in), top(in)));
}

}  // namespace kalven
