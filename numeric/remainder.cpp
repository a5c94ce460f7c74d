// Remainder (@MOD).
#include "numeric/elementary.h"
#include "numeric/formula.h"

namespace kalven::soft {

// x - y * @INT(x / y), the integer part with its truncation nudge: the sign
// is that of x, and y = 0 is ERR through the division.
StackValue remainder(StackValue x, StackValue y) { return x - y * whole_part(x / y); }

}  // namespace kalven::soft
