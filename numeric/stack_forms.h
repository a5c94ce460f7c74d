// How the numeric library's functions on values become operations on the
// evaluation stack: prepare the operands, compute, leave the one result.
#pragma once

#include "evaluator/stack.h"

namespace kalven {

using UnaryFunction = StackValue (*)(Instance&, StackValue);
using BinaryFunction = StackValue (*)(Instance&, StackValue, StackValue);
using TernaryFunction = StackValue (*)(Instance&, StackValue, StackValue, StackValue);
using QuaternaryFunction = StackValue (*)(Instance&, StackValue, StackValue, StackValue, StackValue);

inline void apply_to_top(Instance& in, UnaryFunction f) {
    if (!prepare_one(in)) return;
    top(in) = f(in, top(in));
}

inline void apply_to_two(Instance& in, BinaryFunction f) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, f(in, second(in), top(in)));
}

inline void apply_to_three(Instance& in, TernaryFunction f) {
    if (!prepare_three(in)) return;
    replace_top(in, 3, f(in, third(in), second(in), top(in)));
}

// The rule of @SYD and @DDB: a string as the first operand gives ERR.
inline void apply_to_four(Instance& in, QuaternaryFunction f) {
    if (!prepare_four(in)) return;
    replace_top(in, 4, f(in, below_top(in, 3), third(in), second(in), top(in)));
}

}  // namespace kalven
