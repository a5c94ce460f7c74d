/*
 * Checks addition and subtraction of unpacked numbers against expected results written out bit by
 * bit. Operands start as packed doubles, go through unpack, and the result is compared as a
 * StackValue, before any rounding to a double could hide its low bits. Single tests then cover the
 * carry, the rounding done by pack, and the operand order when subtraction works on the stack of
 * an Instance.
 */
#include <gtest/gtest.h>

#include "numeric/arithmetic.h"
#include "numeric_support.h"

namespace kalven {
namespace {

using testing::value;

// The operands are double bit patterns, but the result is a StackValue because it may need more
// significand bits than a double has. In the subtraction table, sum holds a - b.
struct BinaryCase {
    const char* name;
    std::uint64_t a;  // packed
    std::uint64_t b;  // packed
    StackValue sum;
};

// A value is written as sign (0xFF for negative), exponent with bias 0x3FF, and significand with
// its leading 1 stored in bit 63. So 2^-53 beside 1 lands in bit 63 - 53 = 10, the 0x400 of the
// third row. In the last row the difference is 2^-1074, below the normal range, and the result is
// ERR.
constexpr BinaryCase additions[] = {
    {"2 + -3 is -1", 0x4000'0000'0000'0000, 0xC008'0000'0000'0000, value(0xFF, 0x3FF, 0x8000'0000'0000'0000)},
    {"1.5 + 1.5 carries into the exponent", 0x3FF8'0000'0000'0000, 0x3FF8'0000'0000'0000,
     value(0x00, 0x400, 0xC000'0000'0000'0000)},
    {"1 + 2^-53 keeps the bit a double has no room for", 0x3FF0'0000'0000'0000, 0x3CA0'0000'0000'0000,
     value(0x00, 0x3FF, 0x8000'0000'0000'0400)},
    {"1 + 2^-64 is exactly 1: the aligned bits are lost", 0x3FF0'0000'0000'0000, 0x3BF0'0000'0000'0000,
     value(0x00, 0x3FF, 0x8000'0000'0000'0000)},
    {"1 + 1.5 * 2^-63 keeps only the bit that stays", 0x3FF0'0000'0000'0000, 0x3C08'0000'0000'0000,
     value(0x00, 0x3FF, 0x8000'0000'0000'0001)},
    {"1 - 2^-60 borrows and normalises", 0x3FF0'0000'0000'0000, 0xBC30'0000'0000'0000,
     value(0x00, 0x3FE, 0xFFFF'FFFF'FFFF'FFF0)},
    {"-1 + 2^-60 takes the sign of the larger", 0xBFF0'0000'0000'0000, 0x3C30'0000'0000'0000,
     value(0xFF, 0x3FE, 0xFFFF'FFFF'FFFF'FFF0)},
    {"5 + -5 is the positive zero", 0x4014'0000'0000'0000, 0xC014'0000'0000'0000, constants::zero},
    {"-5 + 5 is the positive zero", 0xC014'0000'0000'0000, 0x4014'0000'0000'0000, constants::zero},
    {"0 + 0", 0x0000'0000'0000'0000, 0x0000'0000'0000'0000, constants::zero},
    {"0 + -7", 0x0000'0000'0000'0000, 0xC01C'0000'0000'0000, value(0xFF, 0x401, 0xE000'0000'0000'0000)},
    {"1E308 + 1E308 overflows", 0x7FE1'CCF3'85EB'C8A0, 0x7FE1'CCF3'85EB'C8A0, constants::err},
    {"the difference of neighbours near 2^-1022 underflows", 0x0010'0000'0000'0001, 0x8010'0000'0000'0000,
     constants::err},
};

TEST(Addition, Cases) {
    for (const BinaryCase& c : additions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(soft::add(unpack(c.a), unpack(c.b)), c.sum);
        // Swapping the operands must change nothing, whichever of them is shifted to align the
        // exponents and whichever carries the sign.
        EXPECT_EQ(soft::add(unpack(c.b), unpack(c.a)), c.sum) << "in the other order";
    }
}

// The significands add up to 2^64 + 1, which needs 65 bits; shifting right by one raises the
// exponent to 0x400 and drops the lowest bit, leaving exactly 2. The operand is built with value
// because a double cannot hold that bit.
TEST(Addition, CarryLosesTheLowestBit) {
    const StackValue one_and_a_bit = value(0x00, 0x3FF, 0x8000'0000'0000'0001);
    EXPECT_EQ(soft::add(one_and_a_bit, constants::one), value(0x00, 0x400, 0x8000'0000'0000'0000));
}

// The sum's significand ends in 0x400, exactly half of 0x800, the last unit a double keeps.
// Rounding to even would give 1; pack must round up to the next double.
TEST(Addition, TieOfTheSumPacksAwayFromZero) {
    EXPECT_EQ(pack(soft::add(unpack(0x3FF0'0000'0000'0000), unpack(0x3CA0'0000'0000'0000))), 0x3FF0'0000'0000'0001ULL);
}

constexpr BinaryCase subtractions[] = {
    {"5 - 5 is the positive zero", 0x4014'0000'0000'0000, 0x4014'0000'0000'0000, constants::zero},
    {"3 - 5 is -2", 0x4008'0000'0000'0000, 0x4014'0000'0000'0000, value(0xFF, 0x400, 0x8000'0000'0000'0000)},
    {"0 - 0 stays positive", 0x0000'0000'0000'0000, 0x0000'0000'0000'0000, constants::zero},
    {"-1 - -1", 0xBFF0'0000'0000'0000, 0xBFF0'0000'0000'0000, constants::zero},
    {"-1E308 - 1E308 overflows", 0xFFE1'CCF3'85EB'C8A0, 0x7FE1'CCF3'85EB'C8A0, constants::err},
};

TEST(Subtraction, Cases) {
    for (const BinaryCase& c : subtractions) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(soft::subtract(unpack(c.a), unpack(c.b)), c.sum);
    }
}

// With 3 pushed before 5, the result must be second minus top, -2; the reverse order would give 2.
// The depth check shows that two operands were replaced by one result.
TEST(Subtraction, OnTheStackLeftIsSecond) {
    Instance& in = testing::fresh_instance();
    push_packed(in, 0x4008'0000'0000'0000);  // 3
    push_packed(in, 0x4014'0000'0000'0000);  // 5
    subtract(in);
    ASSERT_EQ(stack_depth(in), 1);
    EXPECT_EQ(pop_packed(in), 0xC000'0000'0000'0000ULL);  // -2
}

}  // namespace
}  // namespace kalven
