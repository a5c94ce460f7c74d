#include "evaluator/interpreter.h"

#include "compiler/bytecode.h"
#include "engine/fatal_error.h"
#include "engine/instance.h"
#include "evaluator/handler_table.h"
#include "evaluator/operand_access.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

// A link formula names a cell of another worksheet file through a
// linked-file entry. The engine has no file access, so no entry ever holds
// the cell's value: the formula's value is NA, one value like any formula.
void evaluate_link(Instance& in, std::uint16_t column, std::uint16_t row) {
    in.evaluation.current_column = column;
    in.evaluation.current_row = row;
    push(in, constants::na);
}

// Codes from 0x9C to the highest add-in code belong to add-in functions.
// The engine registers none, so every add-in entry is empty and such a code
// is undefined, like 0x7A..0x9B and the codes above the highest add-in code.
[[noreturn]] void undefined_code(Instance& in) { fail_request(in, error::undefined_bytecode); }

}  // namespace

void evaluate(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row) {
    EvaluationState& ev = in.evaluation;
    const bool in_buffer = bytecode >= in.bytecode && bytecode < in.bytecode + bytecode_buffer_size;
    ev.operand_end = in_buffer ? in.bytecode + bytecode_buffer_size : nullptr;
    if (bytecode[0] == opcode::link_reference) {
        evaluate_link(in, column, row);
        return;
    }
    ev.current_column = column;
    ev.current_row = row;
    ev.operand_pointer = bytecode;
    for (;;) {
        if (ev.stack_top >= stack_capacity) fail_request(in, error::stack_full);
        if (ev.operand_end != nullptr && ev.operand_pointer >= ev.operand_end) undefined_code(in);
        const std::uint8_t code = *ev.operand_pointer;
        if (code == opcode::end_of_formula) return;  // the pointer stays on the end code
        ++ev.operand_pointer;
        if (code >= handler_count) undefined_code(in);
        const HandlerEntry& entry = handler_entry(code);
        require_operands(in, entry.operands);
        entry.handler(in);
    }
}

}  // namespace kalven
