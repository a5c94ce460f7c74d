#include "evaluator/list_functions.h"

#include "base/bytecode.h"
#include "evaluator/cells.h"
#include "evaluator/numeric_entry_table.h"
#include "evaluator/operand_access.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

using StepOperation = void (*)(Instance&);

// The arithmetic, reached through the numeric entry table.
void numeric(Instance& in, NumericSlot slot) { stack_operation(slot)(in); }

// --- step operations: the accumulator (second) and one argument (top) give
// the new accumulator -------------------------------------------------------

void add_step(Instance& in) { numeric(in, NumericSlot::add); }

void discard_step(Instance& in) { pop(in); }

// The special rules first (a string is 0, NA and ERR propagate); an equal
// argument replaces the accumulator.
void smaller_step(Instance& in) {
    if (!prepare_two(in)) return;
    if (compare(in) < 0)
        pop(in);
    else
        drop_second(in);
}

void larger_step(Instance& in) {
    if (!prepare_two(in)) return;
    if (compare(in) < 0)
        drop_second(in);
    else
        pop(in);
}

// With x on top of the accumulator s: the sum of squares becomes x*x + q,
// stored rounded to double precision, and s + x the accumulator.
void variance_step(Instance& in) {
    duplicate(in);
    duplicate(in);
    numeric(in, NumericSlot::multiply);
    push_packed(in, in.evaluation.sum_of_squares);
    numeric(in, NumericSlot::add);
    in.evaluation.sum_of_squares = pop_packed(in);
    numeric(in, NumericSlot::add);
}

// --- ranges -------------------------------------------------------------------
//
// A range argument stands for its cells that are not empty, as arguments in
// walk order, in its place: the walk visits them from the last to the first,
// as it visits the arguments of the list. Each cell in turn stands where the
// range stood, so the stack never holds more than one of them.

// How a function's step meets a range's cells.
enum class RangeWalk : std::uint8_t {
    // Each cell as it is read: the order cannot change the result.
    as_read,
    // All cells read first, then stepped from the last to the first: the
    // result depends on the order (every addition rounds).
    last_to_first,
    // last_to_first, the additions done in registers (add_cells).
    sum,
    // Only how many cells are not empty: the step discards its argument.
    count,
};

struct ListStep {
    StepOperation operation;
    RangeWalk range_walk;
};

// One argument, on top of the accumulator.
void step_argument(Instance& in, StepOperation step) {
    ++in.evaluation.item_count;
    step(in);
}

// Each cell, from the last to the first, as an argument of the step; inline
// in the walk over a range.
[[gnu::always_inline]] inline void step_cells_last_to_first(Instance& in, std::span<const std::uint64_t> cells,
                                                            StepOperation step) {
    for (std::size_t i = cells.size(); i > 0;) {
        push_packed(in, cells[--i]);
        step_argument(in, step);
    }
}

// The sum of a range's cells, from the last to the first, on the sum on top
// of the stack; each addition exactly the addition on the stack. It is
// add_cells, kept inline in the walk over a range.
//
// A long sum mostly adds a number of its own sign and no larger exponent:
// the cell's mantissa, shifted right by the difference of the exponents
// (the bits shifted out are lost), is added to the sum's, and a carry out
// is shifted back in raising the exponent. That is soft::add's work for such
// a pair, done here on the cell's packed form with the sum's parts in
// registers. Every other pair goes through the addition on the stack.
[[gnu::always_inline]] inline void add_cells_in_registers(Instance& in, std::span<const std::uint64_t> cells) {
    in.evaluation.item_count += static_cast<std::uint32_t>(cells.size());
    // The sum's parts; `like_sums` while it is a number with its leading one
    // (so never NA, ERR or a string), and then the sign bit a like cell has.
    StackValue sum = top(in);
    bool like_sums = false;
    std::uint64_t sign = 0;
    const auto take_sum = [&] {
        like_sums = sum.exponent <= exponent_largest && (sum.mantissa & mantissa_leading_one) != 0;
        sign = sum.kind == kind_positive ? 0 : 1;
    };
    take_sum();
    for (std::size_t i = cells.size(); i > 0;) {
        const std::uint64_t cell = cells[--i];
        const unsigned exponent = (cell >> 52) & 0x7FF;
        // A normal double (exponent 1 .. the sum's, so never NA, ERR or a
        // string) of the sum's sign.
        const bool like = like_sums && (cell >> 63) == sign && exponent - 1 < sum.exponent;
        if (!like) [[unlikely]] {
            top(in) = sum;
            push_packed(in, cell);
            add_step(in);
            sum = top(in);
            take_sum();
            continue;
        }
        const unsigned shift = sum.exponent - exponent;
        const std::uint64_t mantissa = ((cell & packed_fraction_mask) << 11) | mantissa_leading_one;
        const std::uint64_t aligned = shift >= 64 ? 0 : mantissa >> shift;
        const std::uint64_t total = sum.mantissa + aligned;
        if (total >= aligned) [[likely]] {
            sum.mantissa = total;
        } else if (sum.exponent == exponent_largest) {
            sum = constants::err;  // the carry would leave the largest exponent
            like_sums = false;
        } else {
            sum.mantissa = (total >> 1) | mantissa_leading_one;
            ++sum.exponent;
        }
    }
    top(in) = sum;
}

// The range on top of the accumulator, replaced by its cells.
void step_range(Instance& in, const ListStep& step) {
    const CellRange range = range_of(top(in));
    pop(in);
    switch (step.range_walk) {
        case RangeWalk::as_read:
            visit_range(in, range, [&](std::uint64_t cell) {
                push_packed(in, cell);
                step_argument(in, step.operation);
            });
            return;
        case RangeWalk::count:
            in.evaluation.item_count += count_range(in, range);
            return;
        case RangeWalk::sum:
            add_cells_in_registers(in, read_range(in, range));
            return;
        case RangeWalk::last_to_first:
            step_cells_last_to_first(in, read_range(in, range), step.operation);
            return;
    }
}

// --- the list walk --------------------------------------------------------------

// Runs the step on the accumulator (just pushed above the arguments) and
// each argument, from the last to the first; every argument counts once,
// whatever its kind, and a range counts each cell that is not empty. The
// accumulator ends where the first argument was.
void list_walk(Instance& in, const ListStep& step) {
    const std::uint8_t count = read_operand_byte(in);
    require_operands(in, count + 1);
    in.evaluation.item_count = 0;
    for (int i = 0; i < count; ++i) {
        swap(in);
        if (is_range_value(top(in))) {
            step_range(in, step);
        } else {
            step_argument(in, step.operation);
        }
    }
}

void push_item_count(Instance& in) {
    numeric_operation<Integer32ArgumentOperation>(NumericSlot::push_integer32)(
        in, static_cast<std::int32_t>(in.evaluation.item_count));
}

constexpr ListStep sum_step{add_step, RangeWalk::sum};
constexpr ListStep count_step{discard_step, RangeWalk::count};
constexpr ListStep smaller_list_step{smaller_step, RangeWalk::as_read};
constexpr ListStep larger_list_step{larger_step, RangeWalk::as_read};
constexpr ListStep variance_list_step{variance_step, RangeWalk::last_to_first};

}  // namespace

void add_cells(Instance& in, std::span<const std::uint64_t> cells) { add_cells_in_registers(in, cells); }

void sum_function(Instance& in) {
    push(in, constants::zero);
    list_walk(in, sum_step);
}

void average_function(Instance& in) {
    sum_function(in);
    push_item_count(in);
    numeric(in, NumericSlot::divide);
}

void count_function(Instance& in) {
    push(in, constants::zero);
    list_walk(in, count_step);
    pop(in);
    push_item_count(in);
}

void minimum_function(Instance& in) {
    push(in, constants::largest);
    list_walk(in, smaller_list_step);
}

void maximum_function(Instance& in) {
    push(in, constants::most_negative);
    list_walk(in, larger_list_step);
}

namespace {

// q/n - (s/n)^2 with q the sum of squares and s the sum (the accumulator on
// top), both as stored (rounded) values, while (s/n)^2 keeps its full
// mantissa.
void finish_variance(Instance& in) {
    EvaluationState& ev = in.evaluation;
    ev.scratch_sum = pop_packed(in);
    push_packed(in, ev.sum_of_squares);
    push_item_count(in);
    numeric(in, NumericSlot::divide);
    push_packed(in, ev.scratch_sum);
    push_item_count(in);
    numeric(in, NumericSlot::divide);
    duplicate(in);
    numeric(in, NumericSlot::multiply);
    numeric(in, NumericSlot::subtract);
}

}  // namespace

void variance_function(Instance& in) {
    in.evaluation.sum_of_squares = pack(constants::zero);
    push(in, constants::zero);
    list_walk(in, variance_list_step);
    finish_variance(in);
}

void standard_deviation_function(Instance& in) {
    variance_function(in);
    numeric(in, NumericSlot::square_root);
}

void list_function_of_values(Instance& in, std::uint8_t code, std::span<const std::uint64_t> values) {
    EvaluationState& ev = in.evaluation;
    // The accumulator, then every value as an argument, from the last to
    // the first, as the walk steps a range's cells.
    const auto walk = [&](const StackValue& start, StepOperation step) {
        push(in, start);
        ev.item_count = 0;
        step_cells_last_to_first(in, values, step);
    };
    switch (code) {
        case fn::sum:
            walk(constants::zero, add_step);
            return;
        case fn::avg:
            walk(constants::zero, add_step);
            push_item_count(in);
            numeric(in, NumericSlot::divide);
            return;
        case fn::count:
            ev.item_count = static_cast<std::uint32_t>(values.size());
            push_item_count(in);
            return;
        case fn::min:
            walk(constants::largest, smaller_step);
            return;
        case fn::max:
            walk(constants::most_negative, larger_step);
            return;
        case fn::var:
        case fn::std_:
            ev.sum_of_squares = pack(constants::zero);
            walk(constants::zero, variance_step);
            finish_variance(in);
            if (code == fn::std_) numeric(in, NumericSlot::square_root);
            return;
        default:
            push(in, constants::err);  // no list function
            return;
    }
}

}  // namespace kalven
