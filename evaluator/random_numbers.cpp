/*
 * Steps a 32-bit state, kept in the instance as two 16-bit halves, to give @RAND its numbers from
 * 0 up to just below 1. Each draw stores the new state before pushing it, so the next draw
 * continues from there; seeding overwrites both halves.
 */
#include "evaluator/random_numbers.h"

#include <chrono>

#include "evaluator/interpreter.h"
#include "evaluator/numeric_entry_table.h"
#include "evaluator/stack.h"

namespace kalven {

void random_function(Instance& in) {
    EvaluationState& ev = in.evaluation;
    const std::uint32_t state = next_random_state(std::uint32_t{ev.random_high} << 16 | ev.random_low);
    ev.random_high = static_cast<std::uint16_t>(state >> 16);
    ev.random_low = static_cast<std::uint16_t>(state);
    // The state as the top two mantissa words under exponent 2^-1 is
    // exactly state / 2^32 once normalised.
    push(in, StackValue{kind_positive, 0x3FE, std::uint64_t{state} << 32});
    // State 0x40000000 has its leading mantissa bit clear; normalising shifts it up and yields
    // 0.25.
    stack_operation(NumericSlot::normalise_and_check)(in);
}

void seed_random(Instance& in) {
    using namespace std::chrono;
    const auto since_midnight = system_clock::now().time_since_epoch() % days{1};
    const auto seconds = duration_cast<std::chrono::seconds>(since_midnight % minutes{1}).count();
    const auto hundredths = duration_cast<milliseconds>(since_midnight % std::chrono::seconds{1}).count() / 10;
    // Hours and minutes drop out: at 12:34:56.789 UTC the seed is made of 56 and 78, state
    // 0x384E4E38.
    set_random_state(in, random_seed(static_cast<unsigned>(seconds), static_cast<unsigned>(hundredths)));
}

void set_random_state(Instance& in, std::uint32_t state) {
    in.evaluation.random_high = static_cast<std::uint16_t>(state >> 16);
    in.evaluation.random_low = static_cast<std::uint16_t>(state);
}

}  // namespace kalven
