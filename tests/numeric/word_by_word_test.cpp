// The inline arithmetic against its word-by-word definitions
// (reference/numeric.h) on operands of every form the stack holds: zero,
// subnormal mantissas at exponent 0, both signs, exponents from the smallest
// to the largest, so that results overflow and underflow too. The fuzz
// target fuzz_fast_paths runs the same checks on operands from its input.
#include <gtest/gtest.h>

#include <random>

#include "differential.h"

namespace kalven {
namespace {

TEST(WordByWord, InlineOperationsOnOperandsOfEveryForm) {
    std::mt19937_64 random(0x574F5244);  // fixed seed
    for (int n = 0; n < 50000; ++n) {
        // Mantissas of every length, exponents anywhere or close together.
        const std::uint64_t ma = n % 16 == 0 ? 0 : random() >> (random() % 64);
        const std::uint64_t mb = n % 16 == 1 ? 0 : random() >> (random() % 64);
        const auto ea = static_cast<std::uint16_t>(random());
        const auto eb = n % 2 ? static_cast<std::uint16_t>(random())
                              : static_cast<std::uint16_t>((ea & 0x8000) ^ ((ea + random() % 130 - 65) & 0x87FF));
        const StackValue a = differential::number_from_bits(ma, ea);
        const StackValue b = differential::number_from_bits(mb, eb);
        ASSERT_EQ(differential::check_add(a, b), "");
        ASSERT_EQ(differential::check_multiply(a, b), "");
        ASSERT_EQ(differential::check_divide(a, b), "");
        ASSERT_EQ(differential::check_normalise(StackValue{a.kind, ea, ma}), "");
    }
}

}  // namespace
}  // namespace kalven
