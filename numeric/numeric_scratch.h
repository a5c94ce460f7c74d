// Scratch locations of the numeric library in a data block: values that an
// operation sets aside while it works, held as packed doubles (so rounded to
// 53 bits when they are stored).
#pragma once

#include <cstdint>

namespace kalven {

inline constexpr int financial_scratch_count = 3;

struct NumericScratch {
    // What an elementary function sets aside: the divisor of a rational
    // approximation, or the accumulator of the integer power.
    std::uint64_t elementary;
    // What a financial function sets aside around its powers and logarithms.
    std::uint64_t financial[financial_scratch_count];
};

}  // namespace kalven
