#include "evaluator/list_functions.h"

#include "evaluator/cells.h"
#include "evaluator/numeric_entry_table.h"
#include "evaluator/operand_access.h"
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"

namespace kalven {
namespace {

using StepOperation = void (*)(Instance&);

// The arithmetic, reached through the numeric entry table.
void numeric(Instance& in, NumericSlot slot) { stack_operation(slot)(in); }

// How a function reduces its arguments.
struct ListStep {
    // Takes the accumulator (second) and one argument (top), leaves the new
    // accumulator.
    StepOperation operation;
    // The result depends on the order in which the arguments meet the
    // accumulator (every addition rounds); otherwise a range's cells may
    // meet it as they are read.
    bool ordered;
    // The step is the addition, which a range's numbers take on the
    // accumulator directly.
    bool adds;
};

// One argument, on top of the accumulator.
void step_argument(Instance& in, const ListStep& step) {
    ++in.evaluation.item_count;
    step.operation(in);
}

// The cells of a range, on top of the accumulator, as arguments in walk
// order: the walk visits them from the last to the first, as it visits the
// arguments of the list. Each cell in turn stands where the range stood, so
// the stack never holds more than one of them.
void step_range(Instance& in, const ListStep& step) {
    const CellRange range = range_of(top(in));
    pop(in);
    if (!step.ordered) {
        // Read and stepped one by one: the order cannot change the result.
        visit_range(in, range, [&](const StackValue& cell) {
            push(in, cell);
            step_argument(in, step);
        });
        return;
    }
    const std::span<const StackValue> cells = read_range(in, range);
    std::size_t i = cells.size();
    if (step.adds) {
        // Two numbers are added as the addition on the stack adds them; any
        // other pair goes through the step itself.
        StackValue sum = top(in);
        while (i > 0) {
            const StackValue& cell = cells[--i];
            ++in.evaluation.item_count;
            if (!sum.is_special() && !cell.is_special()) {
                sum = soft::add(sum, cell);
                continue;
            }
            top(in) = sum;
            push(in, cell);
            step.operation(in);
            sum = top(in);
        }
        top(in) = sum;
        return;
    }
    while (i > 0) {
        push(in, cells[--i]);
        step_argument(in, step);
    }
}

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
            step_argument(in, step);
        }
    }
}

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

void push_item_count(Instance& in) {
    numeric_operation<Integer32ArgumentOperation>(NumericSlot::push_integer32)(
        in, static_cast<std::int32_t>(in.evaluation.item_count));
}

constexpr ListStep sum_step{add_step, true, true};
constexpr ListStep count_step{discard_step, false, false};
constexpr ListStep smaller_list_step{smaller_step, false, false};
constexpr ListStep larger_list_step{larger_step, false, false};
constexpr ListStep variance_list_step{variance_step, true, false};

}  // namespace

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

// q/n - (s/n)^2 with q the sum of squares and s the sum, both as stored
// (rounded) values, while (s/n)^2 keeps its full mantissa.
void variance_function(Instance& in) {
    EvaluationState& ev = in.evaluation;
    ev.sum_of_squares = pack(constants::zero);
    push(in, constants::zero);
    list_walk(in, variance_list_step);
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

void standard_deviation_function(Instance& in) {
    variance_function(in);
    numeric(in, NumericSlot::square_root);
}

}  // namespace kalven
