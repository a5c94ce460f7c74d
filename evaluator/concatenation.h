// The & operator: the left string followed by the right string.
#pragma once

namespace kalven {

struct Instance;

// Joins two strings in the 240-byte concatenation area and pushes the
// result (at most 239 characters). A number, NA or ERR on either side, or
// a joined text of 240 characters or more, gives ERR.
void concatenate(Instance& in);

}  // namespace kalven
