#include "evaluator/operand_handlers.h"

#include "compiler/bytecode.h"
#include "evaluator/numeric_entry_table.h"
#include "evaluator/operand_access.h"
#include "evaluator/stack.h"

namespace kalven {

// The compiler writes numbers only. A packed string reference here would
// name text anywhere in memory: it is taken as ERR.
void push_number_operand(Instance& in) {
    push_packed_bytes(in, read_operand_bytes(in, number_operand_size));
    if (top(in).is_string()) top(in) = constants::err;
}

void push_cell_operand(Instance& in) {
    read_operand_bytes(in, cell_operand_size);
    push(in, constants::na);
}

void push_range_operand(Instance& in) {
    read_operand_bytes(in, range_operand_size);
    push(in, constants::na);
}

void push_integer_operand(Instance& in) {
    const auto n = static_cast<std::int16_t>(read_operand_word(in));
    numeric_operation<IntegerArgumentOperation>(NumericSlot::push_integer16)(in, n);
}

void push_string_operand(Instance& in) { push_string(in, read_operand_text(in)); }

void no_operation(Instance&) {}

}  // namespace kalven
