// Fixed-decimal digits two at a time against a digit at a time
// (tests/differential.h) at the edges: the numbers of one, two and three
// digits, the largest, 10^19, with every number of places. The rows
// fixed_digits, find_character and put_at_most of fast_path_checks.h take
// random ones.
#include <gtest/gtest.h>

#include "differential.h"

namespace kalven {
namespace {

TEST(NumberTextIdentity, FixedDigitsTwoAtATime) {
    for (const std::uint64_t n : {0ULL, 1ULL, 9ULL, 10ULL, 99ULL, 100ULL, 101ULL, ~0ULL, 10000000000000000000ULL}) {
        for (int places = 0; places <= 15; ++places) {
            ASSERT_EQ(differential::check_fixed_digits(n, places, '.'), "") << n << " places " << places;
        }
    }
}

}  // namespace
}  // namespace kalven
