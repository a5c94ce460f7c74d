// @NPV and @IRR on a series of payments, one a period, the first at the end
// of the first period. The payments come as packed values (the cells of a
// range, in walk order); each is a number, any other value counting as 0.
#pragma once

#include <cstdint>
#include <span>

#include "numeric/value.h"

namespace kalven::soft {

// The sum of payment i (from 1) divided by (1 + rate)^i, by Horner's rule
// from the last payment: npv = (npv + payment) / (1 + rate). ERR when the
// rate is -1 or anything overflows; 0 for no payments.
StackValue net_present_value(StackValue rate, std::span<const std::uint64_t> payments);

// The rate at which the payments, the first undiscounted, sum to 0:
// Newton's method from the guess, at most 30 steps, done when a step moves
// the rate by less than 1E-7. ERR when it does not settle, or when a step
// meets a zero derivative or overflows.
StackValue internal_rate(StackValue guess, std::span<const std::uint64_t> payments);

inline constexpr int internal_rate_steps = 30;
inline constexpr std::uint64_t internal_rate_tolerance = 0x3E7A'D7F2'9ABC'AF48ULL;  // 1E-7

}  // namespace kalven::soft
