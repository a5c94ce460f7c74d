// Placeholder until the interpreter lands: every formula evaluates to ERR.
#include "evaluator/interpreter.h"

#include "evaluator/stack.h"

namespace kalven {

void evaluate(Instance& in, const std::uint8_t*, std::uint16_t, std::uint16_t) { push(in, constants::err); }

void bind_handler_table() {}

void seed_random(Instance& in) {
    in.evaluation.random_high = 0;
    in.evaluation.random_low = 0;
}

}  // namespace kalven
