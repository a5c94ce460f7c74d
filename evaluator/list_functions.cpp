#include "evaluator/list_functions.h"

#include "evaluator/numeric_entry_table.h"
#include "evaluator/operand_access.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

using StepOperation = void (*)(Instance&);

// The arithmetic, reached through the numeric entry table.
void numeric(Instance& in, NumericSlot slot) { stack_operation(slot)(in); }

// Runs the step on the accumulator (just pushed above the arguments) and
// each argument, from the last to the first; every argument counts once,
// whatever its kind. The accumulator ends where the first argument was.
void list_walk(Instance& in, StepOperation step) {
    const std::uint8_t count = read_operand_byte(in);
    require_operands(in, count + 1);
    in.evaluation.item_count = 0;
    for (int i = 0; i < count; ++i) {
        swap(in);
        ++in.evaluation.item_count;
        step(in);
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

}  // namespace

void sum_function(Instance& in) {
    push(in, constants::zero);
    list_walk(in, add_step);
}

void average_function(Instance& in) {
    sum_function(in);
    push_item_count(in);
    numeric(in, NumericSlot::divide);
}

void count_function(Instance& in) {
    push(in, constants::zero);
    list_walk(in, discard_step);
    pop(in);
    push_item_count(in);
}

void minimum_function(Instance& in) {
    push(in, constants::largest);
    list_walk(in, smaller_step);
}

void maximum_function(Instance& in) {
    push(in, constants::most_negative);
    list_walk(in, larger_step);
}

// q/n - (s/n)^2 with q the sum of squares and s the sum, both as stored
// (rounded) values, while (s/n)^2 keeps its full mantissa.
void variance_function(Instance& in) {
    EvaluationState& ev = in.evaluation;
    ev.sum_of_squares = pack(constants::zero);
    push(in, constants::zero);
    list_walk(in, variance_step);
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
