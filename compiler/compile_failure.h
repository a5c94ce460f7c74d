// Why and where a formula text failed to compile. The request's formula
// checks, the scanner and the parser each record the failure at the place
// they meet it, with the text position it concerns; the first failure of a
// compilation stands.
#pragma once

#include <cstdint>

#include "base/failure_reason.h"

namespace kalven {

struct Instance;

// Clears the record: the start of every request and compilation.
void clear_failure(Instance& in);

// Records the failure at `position`, unless one is recorded already. An
// entry that the parser can never reduce, left on the operator stack before
// `position`, marks the place where the text stopped being a formula: that
// entry's position and reason are recorded instead; so does the start of a
// token that follows an operand when the scanner fails inside it.
void record_failure(Instance& in, std::uint16_t position, FailureReason reason);

}  // namespace kalven
