#include "evaluator/operand_handlers.h"

#include <algorithm>

#include "base/bytecode.h"
#include "evaluator/cells.h"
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

namespace {

std::uint16_t word_at(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

}  // namespace

// Without the host's cells a reference is NA. A cell outside the sheet
// (which the compiler never names) is ERR.
void push_cell_operand(Instance& in) {
    const std::uint8_t* words = read_operand_bytes(in, cell_operand_size);
    if (!has_cell_reader(in)) {
        push(in, constants::na);
        return;
    }
    std::uint16_t column, row;
    if (!resolve_cell(in, word_at(words), word_at(words + 2), column, row)) {
        push(in, constants::err);
        return;
    }
    push_cell_value(in, column, row);
}

// A range is read by the list function it is an argument of: here it only
// becomes a range value, its corners put in order.
void push_range_operand(Instance& in) {
    const std::uint8_t* words = read_operand_bytes(in, range_operand_size);
    if (!has_cell_reader(in)) {
        push(in, constants::na);
        return;
    }
    std::uint16_t column1, row1, column2, row2;
    if (!resolve_cell(in, word_at(words), word_at(words + 2), column1, row1) ||
        !resolve_cell(in, word_at(words + 4), word_at(words + 6), column2, row2)) {
        push(in, constants::err);
        return;
    }
    push(in, range_value(CellRange{std::min(column1, column2), std::min(row1, row2), std::max(column1, column2),
                                   std::max(row1, row2)}));
}

void push_integer_operand(Instance& in) {
    const auto n = static_cast<std::int16_t>(read_operand_word(in));
    numeric_operation<IntegerArgumentOperation>(NumericSlot::push_integer16)(in, n);
}

void push_string_operand(Instance& in) { push_string(in, read_operand_text(in)); }

void no_operation(Instance&) {}

}  // namespace kalven
