/*
 * Runs bytecode, sums cells and puts out text one code, cell or character at a time.
 */
#include "reference/evaluator.h"

#include "base/instance.h"
#include "evaluator/interpreter.h"
#include "evaluator/numeric_entry_table.h"
#include "evaluator/stack.h"
#include "evaluator/text_sink.h"

void kalven::reference::evaluate(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row) {
    if (!start_evaluation(in, bytecode, column, row)) return;
    while (run_next_code(in)) {
    }
}

void kalven::reference::add_cells(Instance& in, std::span<const std::uint64_t> cells) {
    // Lowering i inside the index makes the last cell first and lets an empty span add nothing.
    for (std::size_t i = cells.size(); i > 0;) {
        push_packed(in, cells[--i]);
        ++in.evaluation.item_count;
        stack_operation(NumericSlot::add)(in);
    }
}

void kalven::reference::put_at_most(Instance& in, const char* text, std::uint16_t n) {
    // With no_limit, only the terminator ends the text.
    for (std::uint32_t put = 0; *text && (n == no_limit || put < n); ++put) put_character(in, *text++);
}
