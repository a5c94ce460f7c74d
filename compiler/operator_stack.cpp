#include "compiler/operator_stack.h"

#include "engine/fatal_error.h"

namespace kalven {

void push_entry(Instance& in, std::uint16_t e) {
    if (in.compiler.operator_count >= operator_stack_capacity) fail_request(in, error::operator_stack_full);
    in.compiler.entry_positions[in.compiler.operator_count] = in.compiler.token_start;
    in.compiler.operator_stack[in.compiler.operator_count++] = e;
}

}  // namespace kalven
