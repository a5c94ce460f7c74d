/*
 * Compiles a formula's text for one cell, lists the cells its bytecode reads, and runs bytecode at
 * a cell. compile_at resets the program, compiles with the instance's current cell set for the
 * occasion, and on success copies the bytecode out and passes it to read_program. The compiled
 * references are relative, so the same column and row are needed to turn them back into cells.
 * run_at evaluates on the instance's stack and hands back the value, with a string's characters
 * copied out.
 */
#include "sheet/formula_program.h"

#include <algorithm>
#include <cstring>

#include "base/bytecode.h"
#include "base/instance.h"
#include "base/instruction_length.h"
#include "engine/request.h"
#include "evaluator/interpreter.h"
#include "evaluator/stack.h"

namespace kalven::sheet {
namespace {

// Joins two bytes, low byte first, so the operand needs no alignment: 0x34 0x12 gives 0x1234.
std::uint16_t word_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr bool makes_volatile(std::uint8_t code) { return code == fn::rand || code == fn::now || code == fn::at; }

// The instance's current cell for the time of one compilation: relative
// references become distances from it.
class CompileCell {
public:
    // Saves the old cell and the destructor puts it back, also when compilation leaves by an
    // exception.
    CompileCell(Instance& in, std::uint16_t column, std::uint16_t row) : in_(in), kept_(in.current_cell) {
        in.current_cell = ReferenceCell{column, row};
    }
    ~CompileCell() { in_.current_cell = kept_; }
    CompileCell(const CompileCell&) = delete;
    CompileCell& operator=(const CompileCell&) = delete;

private:
    Instance& in_;
    ReferenceCell kept_;
};

}  // namespace

// Appends to program.references and only ever raises is_volatile, so the caller must have reset
// both.
void read_program(FormulaProgram& program, std::uint16_t column, std::uint16_t row) {
    const std::vector<std::uint8_t>& b = program.bytecode;
    if (b.empty() || b[0] == opcode::link_reference) return;  // a link names another file's cells
    for (std::size_t p = 0; p < b.size() && b[p] != opcode::end_of_formula;) {
        const std::uint8_t code = b[p];
        if (code == opcode::cell_reference || code == opcode::range_reference) {
            const std::uint8_t* first = b.data() + p + 1;
            // A single cell uses its one operand as both corners, giving a range of one cell,
            // which DependencyGraph::attach links as a cell.
            const std::uint8_t* second = code == opcode::range_reference ? first + cell_operand_size : first;
            const std::uint16_t c1 = resolve_column(word_at(first), column);
            const std::uint16_t r1 = resolve_row(word_at(first + 2), row);
            const std::uint16_t c2 = resolve_column(word_at(second), column);
            const std::uint16_t r2 = resolve_row(word_at(second + 2), row);
            program.references.push_back(
                CellRange{std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)});
        }
        program.is_volatile = program.is_volatile || makes_volatile(code);
        const std::size_t length = instruction_length(b.data() + p, b.size() - p);
        if (length == 0) return;  // no code the compiler writes
        p += length;
    }
}

void compile_at(Instance& in, std::string_view text, std::uint16_t column, std::uint16_t row, FormulaProgram& program) {
    program.bytecode.clear();
    program.references.clear();
    program.is_volatile = false;
    // The copy takes what a request would: a character more than the work
    // buffer holds tells a text too long.
    char terminated[work_buffer_size + 3];
    const std::size_t kept_length = std::min<std::size_t>(text.size(), sizeof terminated - 1);
    std::memcpy(terminated, text.data(), kept_length);
    terminated[kept_length] = '\0';
    const FormulaCopy copy(in, terminated);
    {
        const CompileCell cell(in, column, row);
        program.code = compile_diagnosed(in, copy, program.diagnosis);
    }
    // On failure the bytecode and references stay empty, and code and diagnosis tell why.
    if (program.code == KALVEN_OK) {
        program.bytecode.assign(in.bytecode, in.bytecode + in.compiler.write_position);
        read_program(program, column, row);
    }
}

std::uint16_t run_at(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row,
                     StackValue& value, std::string& text) {
    // Set first, so an evaluation that leaves the stack empty yields ERR and no text.
    value = constants::err;
    text.clear();
    return run_in_frame([&]() -> std::uint16_t {
        reset_stack(in);
        evaluate(in, bytecode, column, row);
        if (stack_depth(in) == 0) return KALVEN_OK;  // formatted as ERR
        value = top(in);
        // The characters are copied into the caller's string while the instance still holds this
        // run's result.
        if (value.is_string()) text = string_text(in, value);
        return KALVEN_OK;
    });
}

}  // namespace kalven::sheet
