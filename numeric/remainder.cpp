// Remainder (@MOD).
#include "numeric/elementary.h"
#include "numeric/formula.h"
#include "numeric/stack_forms.h"

namespace kalven {

namespace soft {

// x - y * @INT(x / y), the integer part with its truncation nudge: the sign
// is that of x, and y = 0 is ERR through the division.
StackValue remainder(Instance&, StackValue x, StackValue y) { return x - y * whole_part(x / y); }

}  // namespace soft

void remainder(Instance& in) { apply_to_two(in, soft::remainder); }

}  // namespace kalven
