// The row program: a prepared formula made ready to run down a table of
// records. The bytecode is turned once into steps on slots, one slot per
// place of the evaluation stack (a range takes one slot per cell), and the
// steps run a block of records at a time: each step is one loop over the
// block, doing for every record what the interpreter does for its code,
// with the same operations of numeric/. So there is one dispatch per step
// and block instead of one per code and record, and a cell reference reads
// the record's field from its column directly.
//
// Its definition is the interpreter: each record's value is what the
// interpreter leaves when it runs the bytecode at the compile cell with the
// record's cells (evaluator/records.h). The row program takes only what it
// computes exactly so: numbers, NA and ERR, every operator but "&", and the
// @functions whose handler computes them, whatever the function mode. A
// formula with a string, a concatenation, @RAND, a function this engine
// does not compute, a range of more than a few cells or a deep stack has no
// row program, and a record whose fields hold a string is left to the
// interpreter.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "evaluator/cells.h"
#include "evaluator/records.h"
#include "numeric/numeric_scratch.h"
#include "numeric/value.h"

namespace kalven {

// A stack value laid out for the loops.
struct alignas(16) RowValue {
    std::uint64_t mantissa;
    std::uint16_t exponent;
    std::uint8_t kind;
};

constexpr RowValue row_value(const StackValue& v) { return RowValue{v.mantissa, v.exponent, v.kind}; }

// The value of a field that holds a number, as a cell reader's number is
// read: unpack(packed_cell_number(d)), its definition. A normal double
// (exponent 1 to 2046) is its sign, its exponent and its fraction below the
// leading one, as unpack makes it; zeros, subnormals, infinities and NaNs
// take the definition's way.
inline StackValue field_value(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const auto exponent = static_cast<std::uint16_t>((bits >> 52) & 0x7FF);
    if (exponent == 0 || exponent == exponent_special) [[unlikely]]
        return unpack(packed_cell_number(d));
    const auto kind = static_cast<std::uint8_t>((bits >> 63) != 0 ? kind_negative : kind_positive);
    return StackValue{kind, exponent, (bits << 11) | mantissa_leading_one};
}
constexpr StackValue stack_value(const RowValue& v) { return StackValue{v.kind, v.exponent, v.mantissa}; }

enum class RowCode : std::uint8_t {
    load,      // the cell (column, row) into the slot
    constant,  // the constant into the slot
    negate,
    logical_not,
    unary,  // function.unary of the slot
    add,
    subtract,
    multiply,
    divide,
    binary,  // function.binary of the slot and the next
    equal,
    not_equal,
    less_or_equal,
    greater_or_equal,
    less,
    greater,
    logical_and,
    logical_or,
    if_,
    ternary,     // function.ternary of three slots
    quaternary,  // function.quaternary of four slots
    sum,         // the list functions, over `count` slots
    average,
    count,
    minimum,
    maximum,
    variance,
    standard_deviation,
};

using RowUnary = StackValue (*)(NumericScratch&, StackValue);
using RowBinary = StackValue (*)(NumericScratch&, StackValue, StackValue);
using RowTernary = StackValue (*)(NumericScratch&, StackValue, StackValue, StackValue);
using RowQuaternary = StackValue (*)(NumericScratch&, StackValue, StackValue, StackValue, StackValue);

// An operand of a two-operand step that names a cell: the step reads the
// cell itself, where a load step would otherwise put it in the slot first.
struct RowCell {
    bool read;
    std::uint16_t column;
    std::uint16_t row;
};

struct RowStep {
    RowCode code;
    std::uint8_t slot;   // the first operand's, where the result goes
    std::uint8_t count;  // the list functions: the slots of their arguments
    bool in_range;       // load: a cell of a range, skipped when empty
    std::uint16_t column;
    std::uint16_t row;  // load: the cell, from 0, resolved at the compile cell
    RowCell operands[2];
    RowValue constant;
    union {
        RowUnary unary;
        RowBinary binary;
        RowTernary ternary;
        RowQuaternary quaternary;
    } function;
};

// The most slots a row program uses, and the records of a block it runs
// with the most slots: the values of a block take at most
// row_block_values.
inline constexpr int row_slot_limit = 64;
inline constexpr std::size_t row_block_values = 2048;
inline constexpr std::size_t row_block_limit = 256;

class RowProgram {
public:
    RowProgram() = default;

    // The program of a bytecode compiled at (column, row), rows from 0; one
    // that is not usable when the bytecode holds what the row program does
    // not take.
    static RowProgram of(const std::uint8_t* bytecode, std::size_t length, std::uint16_t column, std::uint16_t row);

    bool usable() const { return !steps_.empty(); }
    // Whether it runs the records of the table: every cell it reads is a
    // field, or an empty cell (when there is no host reader to ask).
    bool runs(const RecordTable& table, bool host_reader) const;

    const std::vector<RowStep>& steps() const { return steps_; }
    int slot_count() const { return slots_; }

private:
    std::vector<RowStep> steps_;
    int slots_ = 0;
};

// One run of a row program over a table, a block of records at a time, the
// block's values in the run's own memory (no heap).
class RowRun {
public:
    RowRun(const RowProgram& program, const RecordTable& table);
    RowRun(const RowRun&) = delete;
    RowRun& operator=(const RowRun&) = delete;

    // The records of one block.
    std::size_t block_size() const { return block_; }

    // Runs records first .. first + count - 1 (count at most block_size()):
    // writes numbers[j] and kinds[j] of each record first + j and returns
    // how many it left for the interpreter (a field held a string), whose
    // offsets j are deferred()[0 ..] and whose numbers and kinds the
    // interpreter is to write.
    std::size_t run(std::size_t first, std::size_t count, double* numbers, std::uint8_t* kinds);
    const std::uint16_t* deferred() const { return deferred_; }
    bool is_deferred(std::size_t j) const { return defer_[j] != 0; }
    // The value of record first + j of the last block, unless deferred.
    StackValue result(std::size_t j) const { return stack_value(values_[j]); }

private:
    RowValue* slot(std::size_t s) { return values_ + s * block_; }
    void load(std::size_t into, std::uint16_t column, std::uint16_t row, bool in_range, std::size_t first,
              std::size_t count);
    const double* numbers_of(const RowStep& step, int operand, std::size_t first, std::size_t count);
    template <typename Compute>
    void two(const RowStep& step, std::size_t first, std::size_t count, Compute compute);
    template <bool Final, typename Compute>
    void pair_of(RowValue* a, const double* left, const double* right, std::size_t count, Compute compute,
                 double* numbers, std::uint8_t* kinds);
    void list(const RowStep& step, std::size_t count);

    const RowProgram& program_;
    const RecordTable& table_;
    std::size_t block_;
    NumericScratch scratch_{};
    double* out_numbers_ = nullptr;  // the block's numbers and kinds
    std::uint8_t* out_kinds_ = nullptr;
    bool written_ = false;       // by the last step
    bool any_deferred_ = false;  // a record of the block is the interpreter's
    alignas(64) RowValue values_[row_block_values];
    std::uint8_t defer_[row_block_limit];
    std::uint16_t deferred_[row_block_limit];
};

}  // namespace kalven
