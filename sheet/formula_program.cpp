#include "sheet/formula_program.h"

#include <algorithm>
#include <cstring>

#include "base/bytecode.h"
#include "base/functions.h"
#include "base/instance.h"
#include "compiler/compile_failure.h"
#include "engine/request.h"
#include "evaluator/interpreter.h"
#include "evaluator/stack.h"

namespace kalven::sheet {
namespace {

std::uint16_t word_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr bool makes_volatile(std::uint8_t code) { return code == fn::rand || code == fn::now || code == fn::at; }

// The references and volatility of compiled bytecode, walked code by code.
void read_program(FormulaProgram& program, std::uint16_t column, std::uint16_t row) {
    const std::vector<std::uint8_t>& b = program.bytecode;
    if (b.empty() || b[0] == opcode::link_reference) return;
    std::size_t p = 0;
    while (p < b.size() && b[p] != opcode::end_of_formula) {
        const std::uint8_t code = b[p];
        switch (code) {
            case opcode::number_constant:
                p += 1 + number_operand_size;
                break;
            case opcode::integer_constant:
                p += 1 + integer_operand_size;
                break;
            case opcode::string_constant:
                p = static_cast<std::size_t>(std::find(b.begin() + static_cast<std::ptrdiff_t>(p) + 1, b.end(), 0) -
                                             b.begin()) +
                    1;
                break;
            case opcode::cell_reference:
            case opcode::range_reference: {
                const std::uint8_t* words = b.data() + p + 1;
                const std::uint16_t c1 = resolve_column(word_at(words), column);
                const std::uint16_t r1 = resolve_row(word_at(words + 2), row);
                std::uint16_t c2 = c1;
                std::uint16_t r2 = r1;
                if (code == opcode::range_reference) {
                    c2 = resolve_column(word_at(words + 4), column);
                    r2 = resolve_row(word_at(words + 6), row);
                }
                program.references.push_back(
                    CellRange{std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)});
                p += 1 + (code == opcode::range_reference ? range_operand_size : cell_operand_size);
                break;
            }
            default:
                if (code >= opcode::first_function && code <= opcode::last_function) {
                    program.is_volatile = program.is_volatile || makes_volatile(code);
                    p += function_of(code).takes_count_byte() ? 2 : 1;
                } else if (code >= opcode::first_addin) {
                    p += 2;
                } else {
                    p += 1;
                }
                break;
        }
    }
}

}  // namespace

void compile_at(Instance& in, std::string_view text, std::uint16_t column, std::uint16_t row, FormulaProgram& program) {
    program.bytecode.clear();
    program.references.clear();
    program.is_volatile = false;
    program.diagnosis = kalven_diagnosis{0, ""};
    // The copy takes what a request would: a character more than the work
    // buffer holds tells a text too long.
    char terminated[work_buffer_size + 3];
    const std::size_t kept_length = std::min<std::size_t>(text.size(), sizeof terminated - 1);
    std::memcpy(terminated, text.data(), kept_length);
    terminated[kept_length] = '\0';
    const FormulaCopy copy(in, terminated);
    const ReferenceCell kept = in.current_cell;
    in.current_cell = ReferenceCell{column, row};
    const std::uint16_t code = run_in_frame([&in, &copy] { return compile_request(in, copy.text); });
    in.current_cell = kept;
    program.code = code;
    if (code == KALVEN_OK) {
        program.bytecode.assign(in.bytecode, in.bytecode + in.compiler.write_position);
        read_program(program, column, row);
    } else if (code == KALVEN_NOT_A_FORMULA) {
        program.diagnosis = kalven_diagnosis{offset_in_text(copy.text, in.compiler.failure.position),
                                             failure_text(in.compiler.failure.reason)};
    } else {
        program.diagnosis =
            kalven_diagnosis{offset_in_text(copy.text, in.compiler.token_start), kalven_result_text(code)};
    }
}

std::uint16_t run_at(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row,
                     StackValue& value, std::string& text) {
    value = constants::err;
    text.clear();
    return run_in_frame([&]() -> std::uint16_t {
        reset_stack(in);
        evaluate(in, bytecode, column, row);
        if (stack_depth(in) == 0) return KALVEN_OK;  // formatted as ERR
        value = top(in);
        if (value.is_string()) text = string_text(in, value);
        return KALVEN_OK;
    });
}

}  // namespace kalven::sheet
