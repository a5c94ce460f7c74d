// The list functions: @SUM, @AVG, @COUNT, @MIN, @MAX, @VAR and @STD. Each
// reads the count byte after its code and reduces that many arguments to
// one value by the list walk.
#pragma once

#include <cstdint>
#include <span>

#include "base/function_handlers.h"

namespace kalven {

struct Instance;

// The sum of a range's cells (their packed values, in walk order) from the
// last to the first, on the sum on top of the stack, each cell counted as an
// argument: what @SUM does with a range. add_cells adds a number of the
// sum's sign and no larger exponent in registers; add_cells_one_by_one, the
// definition, steps every cell through the addition on the stack, as the
// other list functions step theirs. The two leave the same stack, count and
// scratch; nothing in the engine calls the definition, the differential
// tests and the fuzz target compare the two.
void add_cells(Instance& in, std::span<const std::uint64_t> cells);
void add_cells_one_by_one(Instance& in, std::span<const std::uint64_t> cells);

// Pushes what the list function of `code` (@SUM, @AVG, @COUNT, @MIN, @MAX,
// @VAR or @STD) gives for a range whose cells that are not empty hold
// exactly these values (packed, in walk order): for the database functions,
// which pick the values they reduce from a range.
void list_function_of_values(Instance& in, std::uint8_t code, std::span<const std::uint64_t> values);

}  // namespace kalven
