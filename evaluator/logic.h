// The logical operators; @IF is declared with the function handlers. A
// number is true when it is not zero; a string counts as 0.
#pragma once

namespace kalven {

struct Instance;

void logical_and(Instance& in);  // #AND#
void logical_or(Instance& in);   // #OR#
void logical_not(Instance& in);  // #NOT#

}  // namespace kalven
