// The elementary functions: @SQRT, @EXP, @LN, @LOG, @SIN, @COS, @TAN, @ATAN,
// @ATAN2, @ASIN, @ACOS, @MOD, @ROUND, the operator ^ and the integer power.
// Each is built from the truncating arithmetic of arithmetic.h, by argument
// reduction and a polynomial or rational approximation.
#pragma once

#include <cstdint>

#include "numeric/numeric_scratch.h"
#include "numeric/square_root.h"
#include "numeric/value.h"

// Numbers in; an ERR operand gives ERR, and so does every domain error. The
// functions that set values aside while they work keep them in the scratch
// they are given.
namespace kalven::soft {

// square_root(x) is inline, in square_root.h.
StackValue exponential(NumericScratch& scratch, StackValue x);
StackValue natural_logarithm(NumericScratch& scratch, StackValue x);
StackValue common_logarithm(NumericScratch& scratch, StackValue x);
StackValue sine(StackValue x);
StackValue cosine(StackValue x);
StackValue tangent(StackValue x);
StackValue arc_tangent(NumericScratch& scratch, StackValue x);
// The angle of the point (x, y).
StackValue two_argument_arc_tangent(NumericScratch& scratch, StackValue x, StackValue y);
StackValue arc_sine(NumericScratch& scratch, StackValue x);
StackValue arc_cosine(NumericScratch& scratch, StackValue x);
// x - y * @INT(x / y).
StackValue remainder(StackValue x, StackValue y);
// base^n; the accumulator is held as a packed double in the scratch, so each
// step is rounded to 53 bits. n = 0 gives 1, or ERR for a zero base.
StackValue integer_power(NumericScratch& scratch, StackValue base, std::int16_t n);
// x ^ y.
StackValue power(NumericScratch& scratch, StackValue x, StackValue y);
// x rounded to n decimal places.
StackValue round_to_places(NumericScratch& scratch, StackValue x, StackValue n);

}  // namespace kalven::soft
