// Placeholder functions: @functions that compile normally but that this
// engine does not compute. Each removes its arguments, unexamined, and
// pushes NA.
#pragma once

namespace kalven {

struct Instance;

// Removes n entries and pushes NA.
void remove_and_push_na(Instance& in, int n);

// A function of a fixed count of N arguments.
template <int N>
void placeholder_function(Instance& in) {
    remove_and_push_na(in, N);
}

// A function with a count byte (@CHOOSE and code 0x72): the count byte after
// the code tells how many entries to remove (none for 0).
void counted_placeholder_function(Instance& in);

}  // namespace kalven
