/*
 * Both functions trade a function's arguments for one NA; with a count of 0 the stack grows by
 * one.
 */
#include "evaluator/placeholder_functions.h"

#include "evaluator/operand_access.h"
#include "evaluator/stack.h"

namespace kalven {

void remove_and_push_na(Instance& in, int n) {
    require_operands(in, n);
    pop_n(in, n);
    push(in, constants::na);
}

void counted_placeholder_function(Instance& in) { remove_and_push_na(in, read_operand_byte(in)); }

}  // namespace kalven
