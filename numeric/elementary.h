// The elementary functions: @SQRT, @EXP, @LN, @LOG, @SIN, @COS, @TAN, @ATAN,
// @ATAN2, @ASIN, @ACOS, @MOD, @ROUND, @PI, the operator ^ and the integer
// power. Each is built from the truncating arithmetic of arithmetic.h, by
// argument reduction and a polynomial or rational approximation.
#pragma once

#include <cstdint>

#include "evaluator/stack_value.h"

namespace kalven {

struct Instance;

// --- on the evaluation stack ---------------------------------------------
// Arguments are pushed in the order written, the last on top; the operands
// are prepared first (a string counts as 0, NA and ERR decide), and the
// result replaces them. Every domain error gives ERR.
void square_root(Instance& in);
void exponential(Instance& in);
void natural_logarithm(Instance& in);
void common_logarithm(Instance& in);
void sine(Instance& in);
void cosine(Instance& in);
void tangent(Instance& in);
void arc_tangent(Instance& in);
void two_argument_arc_tangent(Instance& in);  // x, y: the angle of (x, y)
void arc_sine(Instance& in);
void arc_cosine(Instance& in);
void remainder(Instance& in);        // x, y: x - y * @INT(x / y)
void power(Instance& in);            // x, y: x ^ y
void round_to_places(Instance& in);  // x, n: x rounded to n decimal places
void push_pi(Instance& in);
// The base on top becomes base^n; the accumulator is held as a packed double,
// so each step is rounded to 53 bits. n = 0 gives 1, or ERR for a zero base.
void integer_power(Instance& in, std::int16_t n);

// --- on values --------------------------------------------------------------
// The same functions on numbers; an ERR operand gives ERR. Values set aside
// go through the instance's scratch.
namespace soft {
StackValue square_root(Instance& in, StackValue x);
StackValue exponential(Instance& in, StackValue x);
StackValue natural_logarithm(Instance& in, StackValue x);
StackValue common_logarithm(Instance& in, StackValue x);
StackValue sine(Instance& in, StackValue x);
StackValue cosine(Instance& in, StackValue x);
StackValue tangent(Instance& in, StackValue x);
StackValue arc_tangent(Instance& in, StackValue x);
StackValue two_argument_arc_tangent(Instance& in, StackValue x, StackValue y);
StackValue arc_sine(Instance& in, StackValue x);
StackValue arc_cosine(Instance& in, StackValue x);
StackValue remainder(Instance& in, StackValue x, StackValue y);
StackValue integer_power(Instance& in, StackValue base, std::int16_t n);
StackValue power(Instance& in, StackValue x, StackValue y);
StackValue round_to_places(Instance& in, StackValue x, StackValue n);
}  // namespace soft

}  // namespace kalven
