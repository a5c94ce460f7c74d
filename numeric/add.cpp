// Addition and subtraction on the evaluation stack; the operations on
// values are inline in arithmetic.h.
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {

void add(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, soft::add(second(in), top(in)));
}

void subtract(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, soft::subtract(second(in), top(in)));
}

}  // namespace kalven
