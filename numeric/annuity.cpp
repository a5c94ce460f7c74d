// Annuities and growth: @PMT, @PV, @FV, @RATE, @TERM and @CTERM.
#include "numeric/elementary.h"
#include "numeric/financial.h"
#include "numeric/formula.h"

namespace kalven::soft {

// principal * rate / (1 - (1 + rate)^-term); principal / term for a zero rate.
StackValue payment(NumericScratch& scratch, StackValue principal, StackValue rate, StackValue term) {
    if (either_special(principal, rate) || term.is_special()) return constants::err;
    const StackValue periods = set_aside(scratch.financial[0], term);
    if (sign(rate) == 0) return principal / periods;
    const StackValue discount = power(scratch, constants::one + rate, -periods);
    return principal * (rate / (constants::one - discount));
}

// payment * (1 - (1 + rate)^-term) / rate; a zero rate is ERR.
StackValue present_value(NumericScratch& scratch, StackValue payment, StackValue rate, StackValue term) {
    if (either_special(payment, rate) || term.is_special()) return constants::err;
    const StackValue periods = set_aside(scratch.financial[0], term);
    const StackValue discount = power(scratch, constants::one + rate, -periods);
    return payment * ((-discount + constants::one) / rate);
}

// payment * ((1 + rate)^term - 1) / rate; a zero rate is ERR.
StackValue future_value(NumericScratch& scratch, StackValue payment, StackValue rate, StackValue term) {
    if (either_special(payment, rate) || term.is_special()) return constants::err;
    const StackValue periods = set_aside(scratch.financial[0], term);
    const StackValue growth = power(scratch, constants::one + rate, periods);
    return payment * ((growth - constants::one) / rate);
}

// (future value / present value)^(1 / term) - 1.
StackValue rate(NumericScratch& scratch, StackValue future_value, StackValue present_value, StackValue term) {
    if (either_special(future_value, present_value) || term.is_special()) return constants::err;
    const StackValue root = set_aside(scratch.financial[0], constants::one / term);
    return power(scratch, future_value / present_value, root) - constants::one;
}

// ln(1 + future value * rate / payment) / ln(1 + rate).
StackValue term(NumericScratch& scratch, StackValue payment, StackValue rate, StackValue future_value) {
    if (either_special(payment, rate) || future_value.is_special()) return constants::err;
    const StackValue growth = set_aside(scratch.financial[0], natural_logarithm(scratch, constants::one + rate));
    return natural_logarithm(scratch, future_value * rate / payment + constants::one) / growth;
}

// ln(future value / present value) / ln(1 + rate).
StackValue compounding_term(NumericScratch& scratch, StackValue rate, StackValue future_value,
                            StackValue present_value) {
    if (either_special(rate, future_value) || present_value.is_special()) return constants::err;
    const StackValue ratio = natural_logarithm(scratch, future_value / present_value);
    return ratio / natural_logarithm(scratch, constants::one + rate);
}

}  // namespace kalven::soft
