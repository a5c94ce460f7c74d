// The financial functions: @PMT, @PV, @FV, @RATE, @TERM, @CTERM, @SLN, @SYD
// and @DDB. Each is one closed formula on the operations of arithmetic.h and
// elementary.h; none iterates. Rates are per period, as fractions.
#pragma once

#include "evaluator/stack_value.h"

namespace kalven {

struct Instance;

// --- on the evaluation stack ---------------------------------------------
// Arguments are pushed in the order written, the last on top; the result
// replaces them. @SYD and @DDB take four operands, and a string as their
// first one (the cost) gives ERR; the others take three.
void payment(Instance& in);                                // principal, rate, term
void present_value(Instance& in);                          // payment, rate, term
void future_value(Instance& in);                           // payment, rate, term
void rate(Instance& in);                                   // future value, present value, term
void term(Instance& in);                                   // payment, rate, future value
void compounding_term(Instance& in);                       // rate, future value, present value
void straight_line_depreciation(Instance& in);             // cost, salvage, life
void sum_of_years_digits_depreciation(Instance& in);       // cost, salvage, life, period
void double_declining_balance_depreciation(Instance& in);  // cost, salvage, life, period

// --- on values --------------------------------------------------------------
// Numbers in; an ERR operand gives ERR. Values set aside go through the
// instance's scratch.
namespace soft {
StackValue payment(Instance& in, StackValue principal, StackValue rate, StackValue term);
StackValue present_value(Instance& in, StackValue payment, StackValue rate, StackValue term);
StackValue future_value(Instance& in, StackValue payment, StackValue rate, StackValue term);
StackValue rate(Instance& in, StackValue future_value, StackValue present_value, StackValue term);
StackValue term(Instance& in, StackValue payment, StackValue rate, StackValue future_value);
StackValue compounding_term(Instance& in, StackValue rate, StackValue future_value, StackValue present_value);
StackValue straight_line_depreciation(Instance& in, StackValue cost, StackValue salvage, StackValue life);
StackValue sum_of_years_digits_depreciation(Instance& in, StackValue cost, StackValue salvage, StackValue life,
                                            StackValue period);
StackValue double_declining_balance_depreciation(Instance& in, StackValue cost, StackValue salvage, StackValue life,
                                                 StackValue period);
}  // namespace soft

}  // namespace kalven
