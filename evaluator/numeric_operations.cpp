/*
 * Turns the numeric library's functions on values into operations on the evaluation stack. Most
 * operations go through an apply_to helper for their operand count, which prepares the operands,
 * hands them to the library function in the order they were pushed and puts the result in their
 * place. When preparation returns false, the helper stops without calling the library, and what
 * preparation left on the stack stands. The integer operations and normalise_and_check work on the
 * stack directly.
 */
#include "evaluator/numeric_operations.h"

#include "evaluator/stack.h"
#include "numeric/arithmetic.h"
#include "numeric/elementary.h"
#include "numeric/financial.h"
#include "numeric/integer_conversion.h"

namespace kalven {
namespace {

// A function on values becomes an operation on the stack: prepare the
// operands, compute, leave the one result. The functions that set values
// aside get the instance's numeric scratch.
using Unary = StackValue (*)(StackValue);
using UnaryWithScratch = StackValue (*)(NumericScratch&, StackValue);
using Binary = StackValue (*)(StackValue, StackValue);
using BinaryWithScratch = StackValue (*)(NumericScratch&, StackValue, StackValue);
using Ternary = StackValue (*)(NumericScratch&, StackValue, StackValue, StackValue);
using Quaternary = StackValue (*)(NumericScratch&, StackValue, StackValue, StackValue, StackValue);

inline void apply_to_top(Instance& in, Unary f) {
    if (!prepare_one(in)) return;
    top(in) = f(top(in));
}

// The signature of the library function selects the overload, so a function that starts or stops
// taking the scratch needs no change where it is wrapped below.
inline void apply_to_top(Instance& in, UnaryWithScratch f) {
    if (!prepare_one(in)) return;
    top(in) = f(in.numeric, top(in));
}

inline void apply_to_two(Instance& in, Binary f) {
    if (!prepare_two(in)) return;
    // The deeper entry is the left operand: for 5 - 3 the stack holds 5 below 3, and f gets (5,
    // 3). Both are read before replace_top puts one value in place of the two.
    replace_top(in, 2, f(second(in), top(in)));
}

inline void apply_to_two(Instance& in, BinaryWithScratch f) {
    if (!prepare_two(in)) return;
    replace_top(in, 2, f(in.numeric, second(in), top(in)));
}

inline void apply_to_three(Instance& in, Ternary f) {
    if (!prepare_three(in)) return;
    replace_top(in, 3, f(in.numeric, third(in), second(in), top(in)));
}

// The rule of @SYD and @DDB: a string as the first operand gives ERR.
inline void apply_to_four(Instance& in, Quaternary f) {
    if (!prepare_four(in)) return;
    // The first operand lies deepest, three entries below the top, so a cost, salvage, life and
    // period reach f in that order.
    replace_top(in, 4, f(in.numeric, below_top(in, 3), third(in), second(in), top(in)));
}

}  // namespace

// --- arithmetic -------------------------------------------------------------

void add(Instance& in) { apply_to_two(in, soft::add); }
void subtract(Instance& in) { apply_to_two(in, soft::subtract); }
void negate(Instance& in) { apply_to_top(in, soft::negate); }
void multiply(Instance& in) { apply_to_two(in, soft::multiply); }
void divide(Instance& in) { apply_to_two(in, soft::divide); }
void absolute_value(Instance& in) { apply_to_top(in, soft::absolute_value); }
void integer_part(Instance& in) { apply_to_top(in, soft::integer_part); }
void halve(Instance& in) { apply_to_top(in, soft::halve); }

void normalise_and_check(Instance& in) {
    // This test stands in for prepare_one, which would count a string as 0 instead of leaving it
    // alone.
    if (top(in).is_special()) return;
    top(in) = soft::normalise_and_check(top(in));
}

// --- integers -----------------------------------------------------------------

void push_integer16(Instance& in, std::int16_t n) { push(in, soft::from_integer16(n)); }

void push_integer32(Instance& in, std::int32_t n) { push(in, soft::from_integer32(n)); }

bool pop_integer16(Instance& in, std::int16_t& n) {
    // The value must be converted before the pop removes it. The pop does not depend on the
    // outcome, so a caller that gets false can no longer find the value on the stack.
    const bool whole = soft::to_integer16(top(in), n);
    pop(in);
    return whole;
}

bool take_small_integer(Instance& in, std::int16_t& n) {
    // Returning before the pop lets a caller try this first and still find the value in place. The
    // range leaves out -32768, which is refused like a fraction.
    if (!soft::to_small_integer(top(in), n)) return false;
    pop(in);
    return true;
}

// --- elementary functions -------------------------------------------------------

void square_root(Instance& in) { apply_to_top(in, soft::square_root); }
void exponential(Instance& in) { apply_to_top(in, soft::exponential); }
void natural_logarithm(Instance& in) { apply_to_top(in, soft::natural_logarithm); }
void common_logarithm(Instance& in) { apply_to_top(in, soft::common_logarithm); }
void sine(Instance& in) { apply_to_top(in, soft::sine); }
void cosine(Instance& in) { apply_to_top(in, soft::cosine); }
void tangent(Instance& in) { apply_to_top(in, soft::tangent); }
void arc_tangent(Instance& in) { apply_to_top(in, soft::arc_tangent); }
void two_argument_arc_tangent(Instance& in) { apply_to_two(in, soft::two_argument_arc_tangent); }
void arc_sine(Instance& in) { apply_to_top(in, soft::arc_sine); }
void arc_cosine(Instance& in) { apply_to_top(in, soft::arc_cosine); }
// With 7 pushed before 3 the result is 7 - 3 * 2 = 1.
void remainder(Instance& in) { apply_to_two(in, soft::remainder); }
void power(Instance& in) { apply_to_two(in, soft::power); }
void round_to_places(Instance& in) { apply_to_two(in, soft::round_to_places); }

void integer_power(Instance& in, std::int16_t n) {
    // The exponent comes as an argument, so only the base is prepared. A string base has become 0
    // by the next line, and with n = 0 it gives ERR, not 1.
    if (!prepare_one(in)) return;
    top(in) = soft::integer_power(in.numeric, top(in), n);
}

// --- financial functions ----------------------------------------------------------

void payment(Instance& in) { apply_to_three(in, soft::payment); }
void present_value(Instance& in) { apply_to_three(in, soft::present_value); }
void future_value(Instance& in) { apply_to_three(in, soft::future_value); }
void rate(Instance& in) { apply_to_three(in, soft::rate); }
void term(Instance& in) { apply_to_three(in, soft::term); }
// Operands are passed on as pushed, never reordered: the rate comes first here but second in term.
void compounding_term(Instance& in) { apply_to_three(in, soft::compounding_term); }
void straight_line_depreciation(Instance& in) { apply_to_three(in, soft::straight_line_depreciation); }
void sum_of_years_digits_depreciation(Instance& in) { apply_to_four(in, soft::sum_of_years_digits_depreciation); }
void double_declining_balance_depreciation(Instance& in) {
    apply_to_four(in, soft::double_declining_balance_depreciation);
}

}  // namespace kalven
