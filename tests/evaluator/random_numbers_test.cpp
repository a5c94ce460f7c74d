/*
 * Plants a 32-bit random state in an instance, runs small bytecode programs holding code 0x35, and
 * compares the new state and the pushed value bit for bit. The state lives in two 16-bit halves,
 * which set_state and state_of split and join. It must be set before the program runs, because
 * each 0x35 advances it and pushes the result.
 */
#include <gtest/gtest.h>

#include "bytecode_program.h"
#include "evaluator/random_numbers.h"

namespace kalven {
namespace {

using testing::fresh_instance;
using testing::Program;

void set_state(Instance& in, std::uint32_t state) {
    in.evaluation.random_high = static_cast<std::uint16_t>(state >> 16);
    in.evaluation.random_low = static_cast<std::uint16_t>(state);
}

std::uint32_t state_of(const Instance& in) {
    return std::uint32_t{in.evaluation.random_high} << 16 | in.evaluation.random_low;
}

// Each value is exactly state / 2^32 of the new state.
TEST(RandomNumbers, SequenceFromStateZero) {
    constexpr std::uint32_t states[] = {0x25C2FE09, 0x6A027E16, 0xB0C913B7};
    constexpr double values[] = {0.14750659675337374, 0.41410053288564086, 0.690568191697821};
    Instance& in = fresh_instance();
    set_state(in, 0);
    for (int i = 0; i < 3; ++i) {
        // The state is set once before the loop, so each new program carries on from the state the
        // last one left.
        Program p(in);
        p.code(0x35).end();
        ASSERT_EQ(p.run(), 0);
        EXPECT_EQ(state_of(in), states[i]);
        EXPECT_EQ(pack(top(in)), testing::bits_of(values[i]));
        // The division is exact: a 32-bit integer fits a double, and dividing by 2^32 changes only
        // the exponent.
        EXPECT_EQ(pack(top(in)), testing::bits_of(states[i] / 4294967296.0));
    }
}

TEST(RandomNumbers, SeedFromTheTimeOfDay) {
    EXPECT_EQ(random_seed(30, 50), 0x1E32321Eu);
    EXPECT_EQ(random_seed(0, 0), 0u);
    // The seed holds both bytes twice, in opposite orders: 30 and 50 are 0x1E and 0x32, giving
    // 0x1E32321E.
    EXPECT_EQ(random_seed(59, 99), (59u * 256 + 99) << 16 | (99u * 256 + 59));
    Instance& in = fresh_instance();
    set_state(in, random_seed(30, 50));
    Program p(in);
    p.code(0x35).end();
    ASSERT_EQ(p.run(), 0);
    EXPECT_EQ(state_of(in), 0x6022AEDFu);
    EXPECT_EQ(pack(top(in)), testing::bits_of(0.37552922195754945));
}

TEST(RandomNumbers, TwoInOneFormulaAreSuccessiveValues) {
    Instance& in = fresh_instance();
    set_state(in, 0);
    Program p(in);
    p.code(0x35).code(0x35).end();
    ASSERT_EQ(p.run(), 0);
    // The first value drawn is pushed first, so it lies below the second.
    EXPECT_EQ(pack(second(in)), testing::bits_of(0x25C2FE09 / 4294967296.0));
    EXPECT_EQ(pack(top(in)), testing::bits_of(0x6A027E16 / 4294967296.0));
}

TEST(RandomNumbers, NewStateZeroGivesZero) {
    Instance& in = fresh_instance();
    // The state before 0: (0 - increment) / multiplier modulo 2^32; the
    // multiplier is odd, so its inverse exists (Newton's iteration).
    std::uint32_t inverse = random_multiplier;
    // The multiplier is its own inverse modulo 8, and each pass doubles the correct low bits: 3,
    // 6, 12, 24, 48. The fourth pass already covers all 32.
    for (int i = 0; i < 5; ++i) inverse *= 2 - random_multiplier * inverse;
    const std::uint32_t before = (0u - random_increment) * inverse;
    ASSERT_EQ(next_random_state(before), 0u);
    set_state(in, before);
    Program p(in);
    p.code(0x35).end();
    ASSERT_EQ(p.run(), 0);
    EXPECT_EQ(pack(top(in)), 0u);
}

}  // namespace
}  // namespace kalven
