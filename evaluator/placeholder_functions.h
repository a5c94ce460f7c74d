// Placeholder functions: @functions that compile normally but that this
// engine does not compute. Each removes its arguments, unexamined, and
// pushes NA.
#pragma once

#include <cstdint>

#include "compiler/function_table.h"

namespace kalven {

struct Instance;

// Removes n entries and pushes NA.
void remove_and_push_na(Instance& in, int n);

// A function of fixed count: the count of its function-table entry.
template <std::uint8_t Code>
void placeholder_function(Instance& in) {
    static_assert(expected_arguments(Code) != any_arguments, "a fixed-count function");
    remove_and_push_na(in, expected_arguments(Code));
}

// @CHOOSE and the nameless code 0x72: the count byte after the code tells
// how many entries to remove (none for 0).
void counted_placeholder_function(Instance& in);

}  // namespace kalven
