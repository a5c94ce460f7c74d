/*
 * Checks conversions between integers and the 64-bit-mantissa stack values, in both directions.
 * Pushing 16-bit and 32-bit integers is compared with written-out values, and the 16-bit case also
 * with a simple shifting model over the whole range. Two ways back are told apart: pop_integer16
 * truncates and removes its operand whatever the outcome, while take_small_integer accepts exact
 * integers alone and leaves a refused value on the stack.
 */
#include <gtest/gtest.h>

#include "numeric/integer_conversion.h"
#include "numeric_support.h"

namespace kalven {
namespace {

using testing::value;

struct PushCase {
    // Wide enough for both tables; the 16-bit test narrows it before the push.
    std::int32_t n;
    StackValue value;
};

// The exponent is 0x3FF plus the position of the top set bit. 32767 has its top bit at 14, giving
// 0x40D, while the magnitude of -32768 is a single bit at 15, giving 0x40E.
constexpr PushCase pushes16[] = {
    {0, constants::zero},
    {1, value(0x00, 0x3FF, 0x8000'0000'0000'0000)},
    {-1, value(0xFF, 0x3FF, 0x8000'0000'0000'0000)},
    {10, value(0x00, 0x402, 0xA000'0000'0000'0000)},
    {32767, value(0x00, 0x40D, 0xFFFE'0000'0000'0000)},
    {-32768, value(0xFF, 0x40E, 0x8000'0000'0000'0000)},
};

TEST(IntegerConversion, Push16) {
    for (const PushCase& c : pushes16) {
        SCOPED_TRACE(c.n);
        Instance& in = testing::fresh_instance();
        push_integer16(in, static_cast<std::int16_t>(c.n));
        ASSERT_EQ(stack_depth(in), 1);
        EXPECT_EQ(top(in), c.value);
    }
}

// The magnitude moved left one bit at a time until its top bit is set.
StackValue shifted_into_place(std::int16_t n) {
    // Zero has no set bit, so the loop below would never end for it.
    if (n == 0) return constants::zero;
    // The negation is done in int, so -32768 becomes 32768, which still fits in the unsigned 16
    // bits.
    auto magnitude = static_cast<std::uint16_t>(n < 0 ? -n : n);
    // The exponent of 2^15, right when bit 15 is already set; each shift lowers it by one. For 10,
    // 0x000A needs 12 shifts to reach 0xA000, and 0x40E - 12 is 0x402.
    std::uint16_t exponent = 0x40E;
    while ((magnitude & 0x8000) == 0) {
        magnitude = static_cast<std::uint16_t>(magnitude << 1);
        --exponent;
    }
    return value(n < 0 ? kind_negative : kind_positive, exponent, std::uint64_t{magnitude} << 48);
}

TEST(IntegerConversion, Push16OfEveryIntegerMatchesTheShifts) {
    // The counter is an int because a 16-bit one could not pass 32767 to end the loop.
    for (int n = -32768; n <= 32767; ++n) {
        const auto i = static_cast<std::int16_t>(n);
        ASSERT_EQ(soft::from_integer16(i), shifted_into_place(i)) << n;
    }
}

// The lowest 32-bit integer is written as a subtraction because 2147483648 alone does not fit in a
// 32-bit int.
constexpr PushCase pushes32[] = {
    {0, constants::zero},
    {1, value(0x00, 0x3FF, 0x8000'0000'0000'0000)},
    {100000, value(0x00, 0x40F, 0xC350'0000'0000'0000)},
    {-2147483647 - 1, value(0xFF, 0x41E, 0x8000'0000'0000'0000)},
    {2147483647, value(0x00, 0x41D, 0xFFFF'FFFE'0000'0000)},
};

TEST(IntegerConversion, Push32) {
    for (const PushCase& c : pushes32) {
        SCOPED_TRACE(c.n);
        Instance& in = testing::fresh_instance();
        push_integer32(in, c.n);
        EXPECT_EQ(top(in), c.value);
    }
}

struct PopCase {
    const char* name;
    std::uint64_t packed;
    // The expected return value of the conversion. In the popping table it is true for fractions
    // as well, since these are truncated; n is compared only when it is true.
    bool whole;
    std::int16_t n;
};

// The range is symmetric: -32768 is refused although it can be pushed. The nudge is tiny, lifting
// the double just below 3 to 3 but leaving 0.999 at 0.
constexpr PopCase pops[] = {
    {"32767.9 truncates", 0x40DF'FFF9'9999'999A, true, 32767},
    {"-32767.5 truncates toward zero", 0xC0DF'FFE0'0000'0000, true, -32767},
    {"32768 is too large", 0x40E0'0000'0000'0000, false, 0},
    {"-32768 is too large", 0xC0E0'0000'0000'0000, false, 0},
    {"NA", 0xFFF0'0000'0000'0000, false, 0},
    {"ERR", 0x7FF0'0000'0000'0000, false, 0},
    {"0.999 is 0", 0x3FEF'F7CE'D916'872B, true, 0},
    {"2.9999999999999996 is nudged to 3", 0x4007'FFFF'FFFF'FFFF, true, 3},
    {"-7.9 is -7", 0xC01F'9999'9999'999A, true, -7},
    {"zero", 0, true, 0},
};

TEST(IntegerConversion, PopAs16BitInteger) {
    for (const PopCase& c : pops) {
        SCOPED_TRACE(c.name);
        Instance& in = testing::fresh_instance();
        // A second value underneath shows that a pop takes exactly one, even when it reports
        // failure.
        push_packed(in, 0x4000'0000'0000'0000);  // stays below
        push_packed(in, c.packed);
        std::int16_t n = 12345;
        EXPECT_EQ(pop_integer16(in, n), c.whole);
        if (c.whole) {
            EXPECT_EQ(n, c.n);
        }
        EXPECT_EQ(stack_depth(in), 1) << "the value is removed in every case";
    }
}

// The digits are not read: the result is 0, not 12. Starting n at 5 shows that it was written.
TEST(IntegerConversion, PopOfAStringIsZero) {
    Instance& in = testing::fresh_instance();
    push_string(in, "12");
    std::int16_t n = 5;
    EXPECT_TRUE(pop_integer16(in, n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(stack_depth(in), 0);
}

constexpr PopCase small_integers[] = {
    {"32767", 0x40DF'FFC0'0000'0000, true, 32767},
    {"-32767", 0xC0DF'FFC0'0000'0000, true, -32767},
    {"0", 0, true, 0},
    {"-3", 0xC008'0000'0000'0000, true, -3},
    {"32768", 0x40E0'0000'0000'0000, false, 0},
    {"2.5", 0x4004'0000'0000'0000, false, 0},
    {"0.5", 0x3FE0'0000'0000'0000, false, 0},
    {"2.9999999999999996 gets no nudge", 0x4007'FFFF'FFFF'FFFF, false, 0},
    {"NA", 0xFFF0'0000'0000'0000, false, 0},
    {"ERR", 0x7FF0'0000'0000'0000, false, 0},
};

// Success must consume the value and failure must leave its bits unchanged, so a caller can still
// use the operand in another way.
TEST(IntegerConversion, SmallIntegerTest) {
    for (const PopCase& c : small_integers) {
        SCOPED_TRACE(c.name);
        Instance& in = testing::fresh_instance();
        push_packed(in, c.packed);
        std::int16_t n = 12345;
        EXPECT_EQ(take_small_integer(in, n), c.whole);
        if (c.whole) {
            EXPECT_EQ(n, c.n);
            EXPECT_EQ(stack_depth(in), 0);
        } else {
            ASSERT_EQ(stack_depth(in), 1) << "a value that fails stays";
            EXPECT_EQ(pop_packed(in), c.packed);
        }
    }
}

TEST(IntegerConversion, SmallIntegerTestLeavesAString) {
    Instance& in = testing::fresh_instance();
    push_string(in, "1");
    std::int16_t n = 0;
    EXPECT_FALSE(take_small_integer(in, n));
    EXPECT_TRUE(top(in).is_string());
}

// Starts at -32767 because -32768 does not convert back.
TEST(IntegerConversion, SixteenBitRoundTrip) {
    for (int n = -32767; n <= 32767; ++n) {
        std::int16_t back = 0;
        const StackValue v = soft::from_integer16(static_cast<std::int16_t>(n));
        ASSERT_TRUE(soft::to_small_integer(v, back));
        ASSERT_EQ(back, n);
        ASSERT_TRUE(soft::to_integer16(v, back));
        ASSERT_EQ(back, n);
    }
}

}  // namespace
}  // namespace kalven
