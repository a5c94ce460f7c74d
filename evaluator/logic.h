// The logical operators and @IF. A number is true when it is not zero; a
// string counts as 0.
#pragma once

namespace kalven {

struct Instance;

void logical_and(Instance& in);  // #AND#
void logical_or(Instance& in);   // #OR#
void logical_not(Instance& in);  // #NOT#
// @IF(condition, value if true, value if false): selects one of the two
// values, which pass through unchanged.
void if_function(Instance& in);

}  // namespace kalven
