// The bytecode interpreter.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// Runs the bytecode for the given cell; the formula's value is left on top of
// the evaluation stack. The caller resets the stack first.
// The codes of numbers, parentheses and arithmetic are run in the loop
// itself; every other code goes through the handler table of the
// instance's function mode, taken at the start of the run.
void evaluate(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row);

// The same with every code through the handler table: the interpreter's
// definition, which the tests compare evaluate with.
void evaluate_through_table(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row);

// Seeds the random generator of the data block from the time of day.
void seed_random(Instance& in);

}  // namespace kalven
