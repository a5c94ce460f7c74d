#include "evaluator/logic.h"

#include "base/function_handlers.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

// Zero is told by the most significant mantissa word alone.
StackValue truth_value(bool holds) { return holds ? constants::one : constants::zero; }

}  // namespace

void logical_and(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, truth_value(!second(in).is_zero() && !top(in).is_zero()));
}

void logical_or(Instance& in) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, truth_value(!second(in).is_zero() || !top(in).is_zero()));
}

void logical_not(Instance& in) {
    if (!prepare_one(in)) return;
    top(in) = truth_value(top(in).is_zero());
}

void if_function(Instance& in) {
    const StackValue condition = third(in);
    if (condition.is_na_or_err()) {
        replace_top(in, 3, condition);
        return;
    }
    // A string condition has become 0: false. A negative zero is true.
    const bool holds = !condition.is_string() && (condition.kind == kind_negative || !condition.is_zero());
    const StackValue chosen = holds ? second(in) : top(in);
    replace_top(in, 3, chosen);
}

}  // namespace kalven
