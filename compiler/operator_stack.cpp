/*
 * Ends the request with internal error 4 when push_entry finds 124 entries.
 */
#include "compiler/operator_stack.h"

#include "base/fatal_error.h"

namespace kalven {

void fail_operator_stack_full(Instance& in) { fail_request(in, error::operator_stack_full); }

}  // namespace kalven
