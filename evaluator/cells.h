// Cell and range references, read from the host's cells: the value one cell
// gives, the range value that stands for a range on the stack, and the two
// ways the list functions read a range's cells (one by one, or all of them
// into the instance's range memory).
//
// Without a cell reader the operand handlers push NA for both kinds of
// reference and none of this runs.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

#include "base/instance.h"
#include "numeric/value.h"

namespace kalven {

// A rectangle of the sheet, its corners put in order: columns 0 (A) to 255
// (IV), rows 0 to 8191 (rows 1 to 8192).
struct CellRange {
    std::uint16_t first_column;
    std::uint16_t first_row;
    std::uint16_t last_column;
    std::uint16_t last_row;

    constexpr std::uint32_t cell_count() const {
        return std::uint32_t{last_column - first_column + 1u} * (last_row - first_row + 1u);
    }
};

inline bool has_cell_reader(const Instance& in) { return in.evaluation.cells.reader != nullptr; }

// A cell's number as its packed value: the double's bits exactly, with -0.0
// as the 0 every formula makes; a double that is not finite has no value in
// the engine and is ERR. So is a subnormal double (from about 2.2E-308 down
// to 4.9E-324): the engine holds no number that small (its unpacked form
// would print as 0 and turn the arithmetic on it into ERR), and a literal or
// a result that small is the ERR of underflow.
constexpr std::uint64_t packed_cell_number(double d) {
    constexpr std::uint64_t exponent_mask = 0x7FF0'0000'0000'0000ULL;
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const std::uint64_t exponent = bits & exponent_mask;
    if (exponent == exponent_mask) return pack(constants::err);
    if ((bits & ~packed_sign_bit) == 0) return 0;
    if (exponent == 0) return pack(constants::err);
    return bits;
}

// The cell a reference's column and row words name, seen from the current
// cell; false when it lies outside the sheet (an absolute coordinate the
// compiler never writes).
bool resolve_cell(const Instance& in, std::uint16_t column_word, std::uint16_t row_word, std::uint16_t& column,
                  std::uint16_t& row);

// Reads the cell and pushes its value: a number, a string (its text copied
// into the string area), NA or ERR; an empty cell is 0.
void push_cell_value(Instance& in, std::uint16_t column, std::uint16_t row);

// One cell as the reader gives it, for the functions that look at cells one
// by one: whether it is empty, else its value packed (a string as a
// reference to no text) and, for a string, its text, which stays valid
// until the reader is called again.
struct CellContents {
    bool empty;
    std::uint64_t packed;
    const char* text;  // a string's text, else null
};
CellContents read_cell(const Instance& in, std::uint16_t column, std::uint16_t row);

// --- range values -----------------------------------------------------------
//
// A range on the stack is NA to every operation but the list walk: kind and
// exponent of NA, with the range in a mantissa that no NA has (a tag in the
// top word, then the columns in a byte each and the rows in a word each).
// So a range that reaches anything but a list function (the functions that
// only accept ranges and yield NA) is the NA it always was.

inline constexpr std::uint64_t range_tag = 0x5247;

constexpr StackValue range_value(CellRange r) {
    return StackValue{kind_na, exponent_special,
                      (range_tag << 48) | (std::uint64_t{r.first_column} << 40) | (std::uint64_t{r.last_column} << 32) |
                          (std::uint64_t{r.first_row} << 16) | r.last_row};
}

constexpr bool is_range_value(const StackValue& v) { return v.is_na() && (v.mantissa >> 48) == range_tag; }

constexpr CellRange range_of(const StackValue& v) {
    return CellRange{static_cast<std::uint16_t>((v.mantissa >> 40) & 0xFF),
                     static_cast<std::uint16_t>(v.mantissa >> 16),
                     static_cast<std::uint16_t>((v.mantissa >> 32) & 0xFF), static_cast<std::uint16_t>(v.mantissa)};
}

// --- reading a range ----------------------------------------------------------
//
// The walk order: by columns, left to right, each column from top to bottom.
// Every cell is read exactly once. A cell's value comes in its packed form
// (unpack gives the value): a number as its double, NA and ERR as their
// patterns, a string as a reference to no text, which reads as the empty
// text (no list function reads a string's text).

// Reads one cell of a range: false when it is empty, else its value.
bool read_range_cell(const CellSource& cells, std::uint16_t column, std::uint16_t row, std::uint64_t& packed);

// Calls visit(packed value) for each cell that is not empty, in walk order,
// as it is read.
template <typename Visit>
void visit_range(Instance& in, CellRange r, Visit visit) {
    const CellSource cells = in.evaluation.cells;
    for (std::uint32_t column = r.first_column; column <= r.last_column; ++column) {
        for (std::uint32_t row = r.first_row; row <= r.last_row; ++row) {
            std::uint64_t packed;
            if (read_range_cell(cells, static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), packed)) {
                visit(packed);
            }
        }
    }
}

// The number of cells that are not empty; each is read once, in walk order.
std::uint32_t count_range(Instance& in, CellRange r);

// The values of the cells that are not empty, in walk order, in the
// instance's range memory: valid until the next read_range. The memory
// grows as a range needs it and stays; error 72 when it cannot grow.
std::span<const std::uint64_t> read_range(Instance& in, CellRange r);

// Values put into the instance's range memory one at a time, for the
// functions that pick the values they reduce (the database functions) or
// keep empty cells (@NPV, @IRR); valid until the next read_range or list.
// Error 72 when the memory cannot grow.
class RangeValueList {
public:
    // At most `most` values will be added.
    RangeValueList(Instance& in, std::uint32_t most) : in_(in), most_(most) {}
    void add(std::uint64_t packed);
    std::span<const std::uint64_t> values() const { return {in_.evaluation.range_cells.values, count_}; }

private:
    Instance& in_;
    std::uint32_t most_;
    std::uint32_t count_ = 0;
};

// Every cell of a range in walk order, an empty one as the number 0.
std::span<const std::uint64_t> read_range_with_empty_cells(Instance& in, CellRange r);

// Releases the instance's range memory (when the instance is released).
void release_range_cells(Instance& in);

// Test seam: the next `count` requests for range memory are refused.
void refuse_next_range_memory(int count);

}  // namespace kalven
