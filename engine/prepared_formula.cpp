#include "engine/prepared_formula.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "base/bytecode.h"
#include "base/instruction_length.h"

namespace kalven {
namespace {

std::uint16_t word_at(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

bool is_absolute(std::uint16_t word) { return (word & relative_flag) == 0; }

// One coordinate of a reference: where it lies, seen from the compile cell,
// and whether it is written with "$".
struct Coordinate {
    std::uint16_t value;
    bool absolute;
};

// The two coordinates of one axis, smaller first.
std::pair<Coordinate, Coordinate> in_order(Coordinate a, Coordinate b) {
    return a.value <= b.value ? std::pair{a, b} : std::pair{b, a};
}

// The rectangle a cell (corners equal) or range names, its corners given by
// their words, resolved at the compile cell. Rows count from 1.
kalven_reference reference_of(const std::uint8_t* first, const std::uint8_t* second, std::uint16_t column,
                              std::uint16_t row) {
    const auto column_of = [column](const std::uint8_t* cell) {
        const std::uint16_t word = word_at(cell);
        return Coordinate{resolve_column(word, column), is_absolute(word)};
    };
    const auto row_of = [row](const std::uint8_t* cell) {
        const std::uint16_t word = word_at(cell + 2);
        return Coordinate{static_cast<std::uint16_t>(resolve_row(word, row) + 1), is_absolute(word)};
    };
    const auto [first_column, last_column] = in_order(column_of(first), column_of(second));
    const auto [first_row, last_row] = in_order(row_of(first), row_of(second));
    const auto bit = [](bool absolute, int flag) { return absolute ? flag : 0; };
    return kalven_reference{first_column.value, last_column.value, first_row.value, last_row.value,
                            static_cast<std::uint8_t>(bit(first_column.absolute, KALVEN_ABSOLUTE_FIRST_COLUMN) |
                                                      bit(first_row.absolute, KALVEN_ABSOLUTE_FIRST_ROW) |
                                                      bit(last_column.absolute, KALVEN_ABSOLUTE_LAST_COLUMN) |
                                                      bit(last_row.absolute, KALVEN_ABSOLUTE_LAST_ROW))};
}

bool same_reference(const kalven_reference& a, const kalven_reference& b) {
    return a.first_column == b.first_column && a.last_column == b.last_column && a.first_row == b.first_row &&
           a.last_row == b.last_row && a.absolute == b.absolute;
}

// The references and the calls of @RAND, instruction by instruction. A link
// formula names a cell of another file: nothing of this sheet.
void read_facts(kalven_formula& f) {
    const std::uint8_t* code = f.bytecode.data();
    const std::size_t length = f.bytecode.size();
    if (length == 0 || code[0] == opcode::link_reference) return;
    for (std::size_t at = 0; at < length && code[at] != opcode::end_of_formula;) {
        const std::size_t step = instruction_length(code + at, length - at);
        if (step == 0) return;  // not the compiler's bytecode: nothing more to learn
        const std::uint8_t* operands = code + at + 1;
        kalven_reference r;
        bool names_cells = true;
        switch (code[at]) {
            case opcode::cell_reference:
                r = reference_of(operands, operands, f.column, f.row);
                break;
            case opcode::range_reference:
                r = reference_of(operands, operands + 4, f.column, f.row);
                break;
            default:
                names_cells = false;
                if (code[at] == fn::rand) f.calls_random = true;
                break;
        }
        if (names_cells && std::none_of(f.references.begin(), f.references.end(),
                                        [&r](const kalven_reference& seen) { return same_reference(seen, r); })) {
            f.references.push_back(r);
        }
        at += step;
    }
}

}  // namespace

kalven_formula* make_formula(const std::uint8_t* bytecode, std::size_t length, std::uint16_t column,
                             std::uint16_t row) {
    try {
        std::unique_ptr<kalven_formula> f(
            new kalven_formula{formula_tag, column, row, false, {bytecode, bytecode + length}, {}, {}});
        read_facts(*f);
        f->row_program = RowProgram::of(bytecode, length, column, row);
        return f.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace kalven
