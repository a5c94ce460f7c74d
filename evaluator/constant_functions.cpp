/*
 * Each handler pushes one shared constant and neither reads nor replaces the entries already on
 * the stack.
 */
#include "base/function_handlers.h"

#include "evaluator/stack.h"

namespace kalven {

void push_na_value(Instance& in) { push(in, constants::na); }
void push_err_value(Instance& in) { push(in, constants::err); }
void push_pi_value(Instance& in) { push(in, constants::pi); }
// The same constant a comparison that fails leaves.
void push_false(Instance& in) { push(in, constants::zero); }
void push_true(Instance& in) { push(in, constants::one); }

}  // namespace kalven
