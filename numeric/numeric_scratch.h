// Scratch locations of the numeric library in a data block: values that an
// operation sets aside while it works, held as packed doubles.
#pragma once

#include <cstdint>

namespace kalven {

inline constexpr int numeric_scratch_count = 4;

struct NumericScratch {
    std::uint64_t packed[numeric_scratch_count];
};

}  // namespace kalven
