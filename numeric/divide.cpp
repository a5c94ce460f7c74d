// Division on the evaluation stack; the operation on values is inline in
// arithmetic.h.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

void divide(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, soft::divide(second(in), top(in)));
}

}  // namespace kalven
