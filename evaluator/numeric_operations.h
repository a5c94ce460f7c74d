// The numeric library's operations on the evaluation stack. Each prepares its
// operands (a string counts as 0, NA and ERR decide the result), computes
// with the library's functions on values (numeric/) and leaves its one
// result in place of the operands. Arguments are pushed in the order
// written, the last on top. The numeric entry table offers these operations.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// --- arithmetic -------------------------------------------------------------
void add(Instance& in);
void subtract(Instance& in);
void negate(Instance& in);
void multiply(Instance& in);
void divide(Instance& in);
void absolute_value(Instance& in);
void integer_part(Instance& in);
void halve(Instance& in);
// NA, ERR and strings are left as they are.
void normalise_and_check(Instance& in);

// --- integers -----------------------------------------------------------------
void push_integer16(Instance& in, std::int16_t n);
void push_integer32(Instance& in, std::int32_t n);
// Removes the top in every case; false when it is not a 16-bit integer.
bool pop_integer16(Instance& in, std::int16_t& n);
// Removes the top and yields it when it is an exact integer in
// -32767..32767; otherwise leaves the stack unchanged and returns false.
bool take_small_integer(Instance& in, std::int16_t& n);

// --- elementary functions -------------------------------------------------------
// Every domain error gives ERR.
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
// The base on top becomes base^n; the accumulator is held as a packed double,
// so each step is rounded to 53 bits. n = 0 gives 1, or ERR for a zero base.
void integer_power(Instance& in, std::int16_t n);

// --- financial functions ----------------------------------------------------------
// @SYD and @DDB take four operands, and a string as their first one (the
// cost) gives ERR; the others take three.
void payment(Instance& in);                                // principal, rate, term
void present_value(Instance& in);                          // payment, rate, term
void future_value(Instance& in);                           // payment, rate, term
void rate(Instance& in);                                   // future value, present value, term
void term(Instance& in);                                   // payment, rate, future value
void compounding_term(Instance& in);                       // rate, future value, present value
void straight_line_depreciation(Instance& in);             // cost, salvage, life
void sum_of_years_digits_depreciation(Instance& in);       // cost, salvage, life, period
void double_declining_balance_depreciation(Instance& in);  // cost, salvage, life, period

}  // namespace kalven
