#include <gtest/gtest.h>

#include <vector>

#include "bytecode_program.h"
#include "numeric/arithmetic.h"

namespace kalven {
namespace {

using testing::fresh_instance;
using testing::Program;

// The start values are not the largest numbers: a list above them yields
// them unchanged.
TEST(ListFunctions, MinimumAndMaximumStartValues) {
    struct Case {
        std::uint8_t code;
        double argument;
        StackValue result;
    };
    const Case cases[] = {
        {0x53, 1e308, constants::largest},
        {0x54, -1e308, constants::most_negative},
        {0x53, 5, testing::value_of(5)},
        {0x54, 5, testing::value_of(5)},
    };
    for (const Case& c : cases) {
        Instance& in = fresh_instance();
        Program p(in);
        p.number(c.argument).counted(c.code, 1).end();
        ASSERT_EQ(p.run(), 0);
        ASSERT_EQ(stack_depth(in), 1);
        EXPECT_EQ(top(in), c.result) << c.argument;
    }
}

// The walk counts every argument and leaves the accumulator where the first
// argument was; a value below the arguments is never touched.
TEST(ListFunctions, WalkCountsEveryArgument) {
    Instance& in = fresh_instance();
    Program p(in);
    p.integer(77).code(0x1F).code(0x20).string("x").integer(4).counted(0x52, 4).end();
    ASSERT_EQ(p.run(), 0);
    ASSERT_EQ(stack_depth(in), 2);
    EXPECT_EQ(in.evaluation.item_count, 4u);
    EXPECT_EQ(top(in), testing::value_of(4));
    EXPECT_EQ(second(in), testing::value_of(77));
}

// The sum of squares and the sum are kept as rounded doubles.
TEST(ListFunctions, VarianceScratchIsStoredRounded) {
    Instance& in = fresh_instance();
    Program p(in);
    p.number(0.7).number(0.1).counted(0x57, 2).end();
    ASSERT_EQ(p.run(), 0);
    EXPECT_EQ(in.evaluation.scratch_sum, pack(soft::add(testing::value_of(0.1), testing::value_of(0.7))));
    const StackValue square_01 = unpack(pack(soft::multiply(testing::value_of(0.1), testing::value_of(0.1))));
    const StackValue square_07 = soft::multiply(testing::value_of(0.7), testing::value_of(0.7));
    EXPECT_EQ(in.evaluation.sum_of_squares, pack(soft::add(square_07, square_01)));
}

}  // namespace
}  // namespace kalven
