// The definitions of the interpreter's and the evaluator's fast paths.
#pragma once

#include <cstdint>
#include <span>

namespace kalven {
struct Instance;
}

namespace kalven::reference {

// evaluate: every code through the handler table.
void evaluate(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row);

// add_cells: every cell, from the last to the first, pushed and added to the
// sum on the stack by the numeric entry table's addition, each counted as an
// argument.
void add_cells(Instance& in, std::span<const std::uint64_t> cells);

// put_at_most: one put_character a character.
void put_at_most(Instance& in, const char* text, std::uint16_t n);

}  // namespace kalven::reference
