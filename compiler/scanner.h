// The formula scanner: reads tokens from the work buffer at the compiler's
// text position. Operands (strings, numbers, references, functions without
// arguments) are written to the bytecode at once and marked on the operator
// stack; the first other token is pushed onto the operator stack and ends
// the run.
#pragma once

namespace kalven {

struct Instance;

// Scans up to and including the next token for the parser. False when the
// text has no valid token here (the compilation fails).
bool scan_token(Instance& in);

}  // namespace kalven
