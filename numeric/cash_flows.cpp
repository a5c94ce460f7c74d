#include "numeric/cash_flows.h"

#include "numeric/formula.h"

namespace kalven::soft {
namespace {

StackValue payment_at(std::span<const std::uint64_t> payments, std::size_t i) {
    const StackValue v = unpack(payments[i]);
    return v.is_special() ? constants::zero : v;
}

}  // namespace

StackValue net_present_value(StackValue rate, std::span<const std::uint64_t> payments) {
    if (rate.is_special()) return constants::err;
    const StackValue growth = constants::one + rate;
    StackValue npv = constants::zero;
    for (std::size_t i = payments.size(); i > 0;) npv = (npv + payment_at(payments, --i)) / growth;
    return npv;
}

// With x = 1 / (1 + r) the payments sum to f(x) = sum of payment i * x^i,
// i from 0; both f and its derivative f' come from one pass of Horner's
// rule, and df/dr = f'(x) * -x^2, so Newton's step for r is
// f / (f' * x * x), added.
StackValue internal_rate(StackValue guess, std::span<const std::uint64_t> payments) {
    if (guess.is_special()) return constants::err;
    const StackValue tolerance = stored(internal_rate_tolerance);
    StackValue r = guess;
    for (int step = 0; step < internal_rate_steps; ++step) {
        const StackValue x = constants::one / (constants::one + r);
        StackValue f = constants::zero;
        StackValue slope = constants::zero;
        for (std::size_t i = payments.size(); i > 0;) {
            slope = slope * x + f;
            f = f * x + payment_at(payments, --i);
        }
        const StackValue delta = f / (slope * x * x);
        r = r + delta;
        if (r.is_special()) return constants::err;
        if (compare(absolute_value(delta), tolerance) < 0) return r;
    }
    return constants::err;
}

}  // namespace kalven::soft
