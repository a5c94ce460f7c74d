// Depreciation: @SLN, @SYD and @DDB.
#include "numeric/elementary.h"
#include "numeric/financial.h"
#include "numeric/formula.h"

namespace kalven::soft {

// (cost - salvage) / life.
StackValue straight_line_depreciation(NumericScratch& scratch, StackValue cost, StackValue salvage, StackValue life) {
    if (either_special(cost, salvage) || life.is_special()) return constants::err;
    const StackValue periods = set_aside(scratch.financial[0], life);
    return (cost - salvage) / periods;
}

// (cost - salvage) * (life - period + 1) / (life * (life + 1) / 2), for a
// period from 1 to the life.
StackValue sum_of_years_digits_depreciation(NumericScratch& scratch, StackValue cost, StackValue salvage,
                                            StackValue life, StackValue period) {
    if (either_special(cost, salvage) || either_special(life, period)) return constants::err;
    if (life < period || period < constants::one) return constants::err;
    const StackValue digits = set_aside(scratch.financial[0], life * ((life + constants::one) * constants::half));
    const StackValue share = set_aside(scratch.financial[1], (life - period + constants::one) / digits);
    return (cost - salvage) * share;
}

// The book value B at the start of the period is cost * f^(period - 1) with
// f = 1 - 2 / life; the depreciation is (1 - f) * B while that leaves more
// than the salvage value, then what brings B down to the salvage value, then
// nothing.
StackValue double_declining_balance_depreciation(NumericScratch& scratch, StackValue cost, StackValue salvage,
                                                 StackValue life, StackValue period) {
    if (either_special(cost, salvage) || either_special(life, period)) return constants::err;
    const StackValue periods_before = period - constants::one;
    if (life < period || is_negative(periods_before)) return constants::err;
    const StackValue elapsed = set_aside(scratch.financial[0], periods_before);
    const StackValue kept = set_aside(scratch.financial[1], -(from_integer16(2) / life - constants::one));
    const StackValue factor = power(scratch, kept, elapsed);
    if (is_negative(cost) || cost < salvage) return constants::err;
    const StackValue book = set_aside(scratch.financial[2], factor * cost);
    if (book.is_special()) return constants::err;
    if (book * kept > salvage) return -(kept - constants::one) * book;
    if (salvage < book) return book - salvage;
    return constants::zero;
}

}  // namespace kalven::soft
