// Runs of arithmetic, scanned and reduced in one loop: plain literals,
// function names, the operators + - * / ^, parentheses and separators, which
// most formulas are made of. The loop makes the scanner's and the parser's steps for each token (pushes,
// reductions, code, positions) with the stack count, the write position
// and the text position held in registers, and hands over to the scanner
// or the parser at the first token or reduction it does not make itself.
// The compile driver's token-by-token loop is the definition; the tests
// compare the two data blocks after every compilation.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

enum class RunEnd : std::uint8_t {
    scan,    // the next token is the scanner's to read
    reduce,  // a token has been pushed; the parser's reduction is next
};

// Starts where the compile driver would call the scanner (the parser's
// last reduction asked for more tokens, or none has been read yet).
RunEnd run_arithmetic(Instance& in);

}  // namespace kalven
