// Runs of the tokens most formulas are made of: plain literals, function
// names, operators and parentheses, separators and the end of the text. The
// run reads each as the scanner reads it and reduces after it with the
// parser's own rules (compiler/reduction.h), with the operator stack's
// count, the write position and the text position held in registers; at the
// first token it leaves to the scanner (a string, a reference, any other
// literal, "@TODAY" or a name that is none, a token that might not fit the
// operator stack or the bytecode buffer), it writes them back, and the
// compile driver goes on with the scanner and the parser.
#pragma once

#include "compiler/parser.h"

namespace kalven {

struct Instance;

// Starts where the compile driver would call the scanner (the parser's last
// reduction asked for more tokens, or none has been read yet). Returns what
// the parser's last reduction returned: scan_on when the scanner is to read
// the next token, accepted when the formula is complete, failed when the
// text is not a formula.
Reduction run_arithmetic(Instance& in);

}  // namespace kalven
