// The six comparison operators: numbers compare exactly, two strings by
// collation; the result is 1 or 0, or NA or ERR.
#pragma once

namespace kalven {

struct Instance;

void equal_to(Instance& in);          // =
void not_equal_to(Instance& in);      // <>
void less_or_equal(Instance& in);     // <=
void greater_or_equal(Instance& in);  // >=
void less_than(Instance& in);         // <
void greater_than(Instance& in);      // >

}  // namespace kalven
