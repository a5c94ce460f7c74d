// The financial functions: @PMT, @PV, @FV, @RATE, @TERM, @CTERM, @SLN, @SYD
// and @DDB. Each is one closed formula on the operations of arithmetic.h and
// elementary.h; none iterates. Rates are per period, as fractions.
#pragma once

#include "numeric/numeric_scratch.h"
#include "numeric/value.h"

// Numbers in; an ERR operand gives ERR. Values set aside go through the
// scratch they are given.
namespace kalven::soft {

StackValue payment(NumericScratch& scratch, StackValue principal, StackValue rate, StackValue term);
StackValue present_value(NumericScratch& scratch, StackValue payment, StackValue rate, StackValue term);
StackValue future_value(NumericScratch& scratch, StackValue payment, StackValue rate, StackValue term);
StackValue rate(NumericScratch& scratch, StackValue future_value, StackValue present_value, StackValue term);
StackValue term(NumericScratch& scratch, StackValue payment, StackValue rate, StackValue future_value);
StackValue compounding_term(NumericScratch& scratch, StackValue rate, StackValue future_value,
                            StackValue present_value);
StackValue straight_line_depreciation(NumericScratch& scratch, StackValue cost, StackValue salvage, StackValue life);
StackValue sum_of_years_digits_depreciation(NumericScratch& scratch, StackValue cost, StackValue salvage,
                                            StackValue life, StackValue period);
StackValue double_declining_balance_depreciation(NumericScratch& scratch, StackValue cost, StackValue salvage,
                                                 StackValue life, StackValue period);

}  // namespace kalven::soft
