#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bytecode_program.h"
#include "differential.h"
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

// The sum of a range's cells in registers against every cell through the
// addition on the stack (differential::check_cell_sum), on random cells of
// each shape and sums to start from: zero, numbers, NA and ERR.
TEST(ListFunctions, CellSumAgreesWithTheStackAddition) {
    Instance& in = fresh_instance();
    std::mt19937_64 random(0x43454C4C);  // fixed seed
    std::vector<std::uint64_t> cells;
    for (int round = 0; round < 800; ++round) {
        const unsigned shape = static_cast<unsigned>(round % 4);
        cells.resize(random() % 200);
        for (std::uint64_t& cell : cells) {
            // Now and then a cell of another shape in the run.
            cell = differential::cell_from_bits(random(), random() % 16 == 0 ? shape + 1 : shape);
        }
        StackValue start = constants::zero;
        if (round % 5 == 1) start = unpack(differential::cell_from_bits(random(), shape));
        if (round % 5 == 2) start = differential::number_from_bits(random(), static_cast<std::uint16_t>(random()));
        if (round % 25 == 3) start = round % 2 ? constants::na : constants::err;
        ASSERT_EQ(differential::check_cell_sum(in, start, cells), "") << "round " << round;
    }
}

}  // namespace
}  // namespace kalven
