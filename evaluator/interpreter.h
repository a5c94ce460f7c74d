// The bytecode interpreter.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// Runs the bytecode for the given cell; the formula's value is left on top of
// the evaluation stack. The caller resets the stack first.
void evaluate(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row);

// Seeds the random generator of the data block from the time of day.
void seed_random(Instance& in);

}  // namespace kalven
