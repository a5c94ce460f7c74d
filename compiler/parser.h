// The operator-precedence parser: after each token the scanner hands over,
// reduce writes the opcodes of every operator and call whose operands are
// complete, and checks the grammar on the operator stack.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

enum class Reduction : std::uint8_t {
    accepted,  // the formula is complete; its end code has been written
    scan_on,   // more tokens are needed
    failed,    // the text is not a formula
};

Reduction reduce(Instance& in);

// True when the argument about to be read must be a range even if it names
// one cell: the first argument of "@COLS(", "@ROWS(", "@S(", "@N(" and the
// second of "@CELL(".
bool range_demanded(Instance& in);

}  // namespace kalven
