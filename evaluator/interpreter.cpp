#include "evaluator/interpreter.h"

#include <cstring>

#include "base/bytecode.h"
#include "base/fatal_error.h"
#include "base/instance.h"
#include "evaluator/handler_table.h"
#include "evaluator/operand_access.h"
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"
#include "numeric/elementary.h"
#include "numeric/integer_conversion.h"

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

// Points the interpreter at the bytecode; false for a link formula, whose
// value is pushed at once.
bool start(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row) {
    EvaluationState& ev = in.evaluation;
    const bool in_buffer = bytecode >= in.bytecode && bytecode < in.bytecode + bytecode_buffer_size;
    ev.operand_end = in_buffer ? in.bytecode + bytecode_buffer_size : nullptr;
    if (bytecode[0] == opcode::link_reference) {
        evaluate_link(in, column, row);
        return false;
    }
    ev.current_column = column;
    ev.current_row = row;
    ev.operand_pointer = bytecode;
    return true;
}

// The code at the operand pointer, which moves past it; false at the end
// code, where the pointer stays. Inline in both loops.
[[gnu::always_inline]] inline bool next_code(Instance& in, std::uint8_t& code) {
    EvaluationState& ev = in.evaluation;
    if (ev.stack_top >= stack_capacity) fail_request(in, error::stack_full);
    if (ev.operand_end != nullptr && ev.operand_pointer >= ev.operand_end) undefined_code(in);
    code = *ev.operand_pointer;
    if (code == opcode::end_of_formula) return false;
    ++ev.operand_pointer;
    return true;
}

// One code through the handler table.
void dispatch(Instance& in, const HandlerEntry* table, std::uint8_t code) {
    if (code >= handler_count) undefined_code(in);
    const HandlerEntry& entry = table[code];
    require_operands(in, entry.operands);
    entry.handler(in);
}

// The codes most formulas are made of, run with the operand pointer and the
// stack top held in the loop: number constants while the stack has room,
// parentheses, and arithmetic and powers on numbers. Each does what its handler does
// then (push_integer_operand, push_number_operand, the numeric entry
// table's operations on the stack), and writes the stack as the handler
// writes it; the values of the top two entries are kept beside the stack
// as well, so an operation reads its operands from registers instead of
// from the stores just made. Every other code, and a common one whose
// operands or room are not all there (an error, NA, ERR or a string to
// prepare), is left to its handler. Returns with the operand pointer on the
// first code it does not run. Inline in the loop of each mode.
[[gnu::always_inline]] inline void run_common_codes(Instance& in) {
    EvaluationState& ev = in.evaluation;
    StackValue* const stack = ev.stack;
    const std::uint8_t* ip = ev.operand_pointer;
    int top = ev.stack_top;
    // Without a bytecode buffer around the code, every operand is there.
    const std::uint8_t* const end = ev.operand_end;
    const std::size_t room = end != nullptr && ip < end ? static_cast<std::size_t>(end - ip) : 0;
    const std::uint8_t* const limit = end != nullptr ? ip + room : nullptr;
    auto has = [&](std::size_t n) { return limit == nullptr || static_cast<std::size_t>(limit - ip) >= n; };

    // first = stack[top] and second = stack[top - 1] wherever top allows.
    StackValue first = top >= 0 ? stack[top] : constants::zero;
    StackValue second = top >= 1 ? stack[top - 1] : constants::zero;
    auto push_value = [&](const StackValue& v) {
        stack[++top] = v;
        second = first;
        first = v;
    };
    auto binary = [&](auto operation) {
        if (top < 1 || first.is_special() || second.is_special()) return false;
        first = operation(second, first);
        stack[--top] = first;
        second = top >= 1 ? stack[top - 1] : constants::zero;
        return true;
    };
    for (;;) {
        if (!has(1) || top >= stack_capacity) break;
        bool done = true;
        switch (*ip) {
            case opcode::integer_constant:
                if (!has(1 + integer_operand_size) || top >= stack_capacity - 1) {
                    done = false;
                    break;
                }
                push_value(soft::from_integer16(static_cast<std::int16_t>(ip[1] | ip[2] << 8)));
                ip += 1 + integer_operand_size;
                continue;
            case opcode::number_constant: {
                if (!has(1 + number_operand_size) || top >= stack_capacity - 1) {
                    done = false;
                    break;
                }
                std::uint64_t packed;
                std::memcpy(&packed, ip + 1, sizeof packed);
                const StackValue v = unpack(packed);
                push_value(v.is_string() ? constants::err : v);
                ip += 1 + number_operand_size;
                continue;
            }
            case opcode::parenthesis_marker:
            case opcode::unary_plus:
                break;
            case opcode::addition:
                done = binary(soft::add);
                break;
            case opcode::subtraction:
                done = binary(soft::subtract);
                break;
            case opcode::multiplication:
                done = binary(soft::multiply);
                break;
            case opcode::division:
                done = binary(soft::divide);
                break;
            case opcode::power:
                done = binary([&](StackValue x, StackValue y) { return soft::power(in.numeric, x, y); });
                break;
            case opcode::negation:
                done = top >= 0 && !first.is_special();
                if (done) {
                    first = soft::negate(first);
                    stack[top] = first;
                }
                break;
            default:
                done = false;
                break;
        }
        if (!done) break;
        ++ip;
    }
    ev.operand_pointer = ip;
    ev.stack_top = static_cast<std::int16_t>(top);
}

// The loop of evaluate with the handler table of one mode, whose address is
// then a constant of the loop's code, as the one table was before modes.
template <Functions Mode>
void run_codes(Instance& in) {
    const HandlerEntry* const table = handler_table_of(Mode);
    for (;;) {
        run_common_codes(in);
        std::uint8_t code;
        if (!next_code(in, code)) return;
        dispatch(in, table, code);
    }
}

}  // namespace

void evaluate(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row) {
    if (!start(in, bytecode, column, row)) return;
    // The table of the instance's function mode, taken once for the run.
    if (in.evaluation.function_mode == Functions::complete) {
        run_codes<Functions::complete>(in);
    } else {
        run_codes<Functions::faithful>(in);
    }
}

bool start_evaluation(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row) {
    return start(in, bytecode, column, row);
}

bool run_next_code(Instance& in) {
    std::uint8_t code;
    if (!next_code(in, code)) return false;
    dispatch(in, handler_table_of(in.evaluation.function_mode), code);
    return true;
}

}  // namespace kalven
