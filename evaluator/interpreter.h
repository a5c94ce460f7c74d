// The bytecode interpreter.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// Runs the bytecode for the given cell; the formula's value is left on top of
// the evaluation stack. The caller resets the stack first.
// The codes of numbers, parentheses and arithmetic are run in the loop
// itself, with the operand pointer, the stack top and the top two values in
// registers, as their handlers would run them; every other code goes
// through the handler table of the instance's function mode, taken at the
// start of the run.
void evaluate(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row);

// The two steps evaluate is made of besides its loop of common codes:
// start_evaluation points the interpreter at the bytecode for the cell
// (false for a link formula, whose value it pushes at once); run_next_code
// runs the code at the operand pointer through the handler table (false at
// the end code, where the pointer stays).
bool start_evaluation(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row);
bool run_next_code(Instance& in);

// Seeds the random generator of the data block from the time of day.
void seed_random(Instance& in);

}  // namespace kalven
