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
// argument: what @SUM does with a range. A number of the sum's sign and no
// larger exponent is added in registers; the stack, the count and the
// scratch are left as the addition on the stack, a cell at a time, leaves
// them.
void add_cells(Instance& in, std::span<const std::uint64_t> cells);

// Pushes what the list function of `code` (@SUM, @AVG, @COUNT, @MIN, @MAX,
// @VAR or @STD) gives for a range whose cells that are not empty hold
// exactly these values (packed, in walk order): for the database functions,
// which pick the values they reduce from a range.
void list_function_of_values(Instance& in, std::uint8_t code, std::span<const std::uint64_t> values);

}  // namespace kalven
