/*
 * Runs the function handlers as a formula would: arguments are pushed on an Instance's stack, the
 * handler is called, and the one value it leaves is compared bit for bit. Plain numeric arguments
 * are held in two tables, for exact results and for recorded approximations. Strings, NA and ERR
 * need tests of their own, because the rules for them differ between functions. Integer powers are
 * also called directly, with the exponent as a parameter, and one test follows their intermediate
 * rounding.
 */
#include <gtest/gtest.h>

#include "base/function_handlers.h"
#include "numeric/arithmetic.h"
#include "numeric/elementary.h"
#include "numeric_support.h"

namespace kalven {
namespace {

using testing::err_bits;
using testing::FunctionCase;

// Expected results are bit patterns of doubles, so that a difference in the last bit counts.
constexpr std::uint64_t one = 0x3FF0'0000'0000'0000;
constexpr std::uint64_t pi = 0x4009'21FB'5444'2D18;
// Halving pi leaves the fraction as it is and lowers the exponent field from 0x400 to 0x3FF; the
// negative one only sets the sign bit as well.
constexpr std::uint64_t pi_over_2 = 0x3FF9'21FB'5444'2D18;
constexpr std::uint64_t minus_pi_over_2 = 0xBFF9'21FB'5444'2D18;

// Results stated exactly: bit for bit.
constexpr FunctionCase exact_cases[] = {
    {"@SQRT(0) is 0", square_root, 1, {0}, 0},
    {"@SQRT(-1) is ERR", square_root, 1, {-1}, err_bits},
    {"@SQRT(0.25) is 0.5 to the last bit of the Newton steps", square_root, 1, {0.25}, 0x3FDF'FFFF'FFFF'FFFF},
    {"@EXP(0) is exactly 1", exponential, 1, {0}, one},
    {"@EXP(709.09) is ERR", exponential, 1, {709.09}, err_bits},
    {"@EXP(709.089565712824) is ERR", exponential, 1, {709.089565712824}, err_bits},
    {"@EXP(-710) is 0", exponential, 1, {-710}, 0},
    {"@LN(1) is exactly 0", natural_logarithm, 1, {1}, 0},
    {"@LN(0) is ERR", natural_logarithm, 1, {0}, err_bits},
    {"@LN(-1) is ERR", natural_logarithm, 1, {-1}, err_bits},
    {"@LOG(0) is ERR", common_logarithm, 1, {0}, err_bits},
    {"@LOG(100) is 2", common_logarithm, 1, {100}, 0x4000'0000'0000'0000},
    {"@LOG(1000) is 3", common_logarithm, 1, {1000}, 0x4008'0000'0000'0000},
    {"@SIN(0) is 0", sine, 1, {0}, 0},
    {"@SIN(25736) is ERR", sine, 1, {25736}, err_bits},
    {"@SIN(-25736) is ERR", sine, 1, {-25736}, err_bits},
    {"@COS(0) is the constant c0, 1 - 2^-53", cosine, 1, {0}, 0x3FEF'FFFF'FFFF'FFFF},
    {"@TAN(25736) is ERR", tangent, 1, {25736}, err_bits},
    {"@ATAN(0) is 0", arc_tangent, 1, {0}, 0},
    {"@ATAN2(0, 1) is pi/2", two_argument_arc_tangent, 2, {0, 1}, pi_over_2},
    {"@ATAN2(0, -3) is -pi/2", two_argument_arc_tangent, 2, {0, -3}, minus_pi_over_2},
    {"@ATAN2(-1, 0) is pi", two_argument_arc_tangent, 2, {-1, 0}, pi},
    {"@ATAN2(0, 0) is ERR", two_argument_arc_tangent, 2, {0, 0}, err_bits},
    {"@ATAN2(-2, 0) adds pi: y = 0 counts as positive", two_argument_arc_tangent, 2, {-2, 0}, pi},
    {"@ASIN(1) is pi/2", arc_sine, 1, {1}, pi_over_2},
    {"@ASIN(-1) is -pi/2", arc_sine, 1, {-1}, minus_pi_over_2},
    {"@ACOS(-1) is pi", arc_cosine, 1, {-1}, pi},
    {"@ACOS(1) is 0", arc_cosine, 1, {1}, 0},
    {"@ASIN(1.0000001) is ERR", arc_sine, 1, {1.0000001}, err_bits},
    {"@ACOS(-1.0000001) is ERR", arc_cosine, 1, {-1.0000001}, err_bits},
    {"@MOD(7, 3) is 1", remainder, 2, {7, 3}, one},
    {"@MOD(-7, 3) is -1", remainder, 2, {-7, 3}, 0xBFF0'0000'0000'0000},
    {"@MOD(7, -3) is 1", remainder, 2, {7, -3}, one},
    {"@MOD(7, 0) is ERR", remainder, 2, {7, 0}, err_bits},
    {"0 ^ 0 is ERR", power, 2, {0, 0}, err_bits},
    {"0 ^ -1 is ERR", power, 2, {0, -1}, err_bits},
    {"0 ^ 0.5 is 0", power, 2, {0, 0.5}, 0},
    {"(-2) ^ 3 is -8", power, 2, {-2, 3}, 0xC020'0000'0000'0000},
    {"(-2) ^ 2 is 4", power, 2, {-2, 2}, 0x4010'0000'0000'0000},
    {"(-8) ^ (1/3) is ERR", power, 2, {-8, 1.0 / 3}, err_bits},
    {"2 ^ -1 is 0.5", power, 2, {2, -1}, 0x3FE0'0000'0000'0000},
    {"5 ^ 0 is 1", power, 2, {5, 0}, one},
    {"10 ^ 22 is exactly 1E22", power, 2, {10, 22}, 0x4480'F0CF'064D'D592},
    {"10 ^ 400 is ERR", power, 2, {10, 400}, err_bits},
    {"0.1 ^ 400 underflows to ERR", power, 2, {0.1, 400}, err_bits},
    {"10 ^ 32768 takes the logarithm and overflows", power, 2, {10, 32768}, err_bits},
    {"@ROUND(2.5, 0) is 3", round_to_places, 2, {2.5, 0}, 0x4008'0000'0000'0000},
    {"@ROUND(-2.5, 0) is -3", round_to_places, 2, {-2.5, 0}, 0xC008'0000'0000'0000},
    {"@ROUND(1234.5678, -2) is 1200", round_to_places, 2, {1234.5678, -2}, 0x4092'C000'0000'0000},
    {"@ROUND(1234.5678, 2) is 1234.57", round_to_places, 2, {1234.5678, 2}, 0x4093'4A47'AE14'7AE1},
    {"@ROUND(0.5, 15.9) takes 15 places", round_to_places, 2, {0.5, 15.9}, 0x3FE0'0000'0000'0000},
    {"@ROUND(1, 16) is ERR", round_to_places, 2, {1, 16}, err_bits},
    {"@ROUND(1, -16) is ERR", round_to_places, 2, {1, -16}, err_bits},
    {"@ROUND(1, 40000) is ERR", round_to_places, 2, {1, 40000}, err_bits},
};

// Some expected values differ on purpose from a standard math library: @SQRT(0.25) and @COS(0) end
// one unit below 0.5 and 1. The rows also fix conventions. @ATAN2 takes x first, so {0, 1} is
// pi/2; @MOD takes the sign of the dividend; @ROUND cuts the places to an integer, 15.9 to 15. A
// negative base needs an integer exponent. Underflow is 0 for @EXP(-710) but ERR for 0.1 ^ 400.
TEST(ElementaryFunctions, ExactResults) {
    for (const FunctionCase& c : exact_cases) testing::expect_case(c);
}

// Results the approximations give, recorded once they were checked against
// the true values (all within two units in the last place, but for the
// exponential near its bound, whose argument 709.08 carries the error of N ln 2,
// and the sine of a large argument, reduced by a 64-bit pi).
constexpr FunctionCase golden_cases[] = {
    {"@SQRT(2)", square_root, 1, {2}, 0x3FF6'A09E'667F'3BCD},
    {"@SQRT(1E300)", square_root, 1, {1e300}, 0x5F13'8D35'2E50'96AF},
    {"@EXP(1)", exponential, 1, {1}, 0x4005'BF0A'8B14'5769},
    {"@EXP(-1)", exponential, 1, {-1}, 0x3FD7'8B56'362C'EF38},
    {"@EXP(709.08) is finite", exponential, 1, {709.08}, 0x7FDF'B202'E383'129C},
    {"@LN(2)", natural_logarithm, 1, {2}, 0x3FE6'2E42'FEFA'39EF},
    {"@LN(10)", natural_logarithm, 1, {10}, 0x4002'6BB1'BBB5'5516},
    {"@LN(0.5)", natural_logarithm, 1, {0.5}, 0xBFE6'2E42'FEFA'39EF},
    {"@LOG(2)", common_logarithm, 1, {2}, 0x3FD3'4413'509F'79FF},
    {"@SIN(1)", sine, 1, {1}, 0x3FEA'ED54'8F09'0CED},
    {"@SIN(-1)", sine, 1, {-1}, 0xBFEA'ED54'8F09'0CED},
    {"@SIN(25735) is finite", sine, 1, {25735}, 0xBFE9'983C'F9D2'65BD},
    {"@COS(1)", cosine, 1, {1}, 0x3FE1'4A28'0FB5'068B},
    {"@COS(pi)", cosine, 1, {3.141592653589793}, 0xBFEF'FFFF'FFFF'FFFF},
    {"@TAN(1)", tangent, 1, {1}, 0x3FF8'EB24'5CBE'E3A5},
    {"@TAN(-0.5)", tangent, 1, {-0.5}, 0xBFE1'7B4F'5BF3'474A},
    {"@ATAN(1)", arc_tangent, 1, {1}, 0x3FE9'21FB'5444'2D17},
    {"@ATAN(0.1)", arc_tangent, 1, {0.1}, 0x3FB9'83E2'82E2'CC4D},
    {"@ATAN(-3)", arc_tangent, 1, {-3}, 0xBFF3'FC17'6B7A'8560},
    {"@ATAN2(1, 1), first quadrant", two_argument_arc_tangent, 2, {1, 1}, 0x3FE9'21FB'5444'2D17},
    {"@ATAN2(-1, 1), second quadrant", two_argument_arc_tangent, 2, {-1, 1}, 0x4002'D97C'7F33'21D2},
    {"@ATAN2(-1, -1), third quadrant", two_argument_arc_tangent, 2, {-1, -1}, 0xC002'D97C'7F33'21D2},
    {"@ATAN2(1, -1), fourth quadrant", two_argument_arc_tangent, 2, {1, -1}, 0xBFE9'21FB'5444'2D17},
    {"@ATAN2(-1, -0.000001) is close to -pi", two_argument_arc_tangent, 2, {-1, -0.000001}, 0xC009'21FA'CE0C'7013},
    {"@ASIN(0.5)", arc_sine, 1, {0.5}, 0x3FE0'C152'382D'7365},
    {"@ACOS(0.5)", arc_cosine, 1, {0.5}, 0x3FF0'C152'382D'7365},
    {"2 ^ 0.5", power, 2, {2, 0.5}, 0x3FF6'A09E'667F'3BCD},
    {"10 ^ -22", power, 2, {10, -22}, 0x3B5E'3920'1017'5EE6},
    {"1.5 ^ -2.5", power, 2, {1.5, -2.5}, 0x3FD7'398B'F1D1'EE70},
    {"@ROUND(-1234.5678, 1)", round_to_places, 2, {-1234.5678, 1}, 0xC093'4A66'6666'6666},
};

// These rows pin the approximations themselves, not the true values: @ATAN(1) is expected to end
// in 2D17, although pi/4 rounds to 2D18. A change that makes a result more accurate therefore
// fails here too, as does a reordering of steps that moves the last bit.
TEST(ElementaryFunctions, GoldenResults) {
    for (const FunctionCase& c : golden_cases) testing::expect_case(c);
}

// Covers arguments that are not ordinary numbers: a string, or one of the special stack values.
struct SpecialCase {
    const char* name;
    void (*operation)(Instance&);
    StackValue argument;  // a string when is_string
    // When true, the row's argument is not used and a fixed text is pushed instead.
    bool string_argument;
    std::uint64_t result;
};

// A string counts as 0, and each function then gives its result for 0: @LN fails, @EXP gives 1,
// @COS gives c0. NA and ERR come back as themselves instead of being computed with.
const SpecialCase special_cases[] = {
    {"@SQRT of a string is 0", square_root, {}, true, 0},
    {"@LN of a string is ERR", natural_logarithm, {}, true, err_bits},
    {"@EXP of a string is 1", exponential, {}, true, one},
    {"@COS of a string is c0", cosine, {}, true, 0x3FEF'FFFF'FFFF'FFFF},
    {"@SQRT(@NA) is NA", square_root, constants::na, false, testing::na_bits},
    {"@SIN(@NA) is NA", sine, constants::na, false, testing::na_bits},
    {"@ATAN(@ERR) is ERR", arc_tangent, constants::err, false, err_bits},
    {"@ASIN(@NA) is NA", arc_sine, constants::na, false, testing::na_bits},
};

TEST(ElementaryFunctions, StringsNaAndErr) {
    for (const SpecialCase& c : special_cases) {
        SCOPED_TRACE(c.name);
        Instance& in = testing::fresh_instance();
        if (c.string_argument) {
            push_string(in, "text");
        } else {
            // Pushed as a StackValue, without passing through a packed double first.
            push(in, c.argument);
        }
        c.operation(in);
        // A wrong depth ends the whole test here, before the pop, so later rows do not run.
        ASSERT_EQ(stack_depth(in), 1);
        EXPECT_EQ(testing::hex(pop_packed(in)), testing::hex(c.result));
    }
}

// With two arguments the functions disagree on a string paired with NA: power lets NA through,
// while @ROUND gives ERR. The operand order differs as well, since NA is the base in the first
// case and the places in the second.
TEST(ElementaryFunctions, TwoArgumentRulesOfPowerAndRound) {
    Instance& in = testing::fresh_instance();
    push(in, constants::na);
    push_string(in, "2");
    power(in);
    EXPECT_EQ(top(in), constants::na) << "NA ^ a string";
    // The previous result was only read with top, so this call works on the two entries pushed
    // above it.
    push_string(in, "2");
    push(in, constants::na);
    round_to_places(in);
    EXPECT_EQ(top(in), constants::err) << "@ROUND(a string, NA)";
    // The string "2" is not read as a number: with 0 places 2.5 rounds to 3, while 2 places would
    // leave it at 2.5.
    push_packed(in, 0x4004'0000'0000'0000);  // 2.5
    push_string(in, "2");
    round_to_places(in);
    EXPECT_EQ(pop_packed(in), 0x4008'0000'0000'0000ULL) << "the places as a string count as 0";
}

struct IntegerPowerCase {
    const char* name;
    double base;
    // Sixteen bits bound the exponents that can be passed here; 32768 is one too many, which is
    // why 10 ^ 32768 in the exact cases goes through the logarithm.
    std::int16_t n;
    std::uint64_t result;
};

// The rows sit on the limits of the range. 2^1023 uses the highest exponent of a finite double and
// 2^1024 overflows. 2^-1074 would fit a double as a subnormal, yet ERR is expected. -32768 is the
// one exponent whose negation does not fit in 16 bits. With base 0, only the positive exponent
// gives a number.
constexpr IntegerPowerCase integer_powers[] = {
    {"10^0 is 1", 10, 0, one},
    {"0^0 is ERR", 0, 0, err_bits},
    {"0^3 is 0", 0, 3, 0},
    {"0^-3 is ERR", 0, -3, err_bits},
    {"(-3)^3 is -27", -3, 3, 0xC03B'0000'0000'0000},
    {"2^-1074 underflows to ERR", 2, -1074, err_bits},
    {"2^1023", 2, 1023, 0x7FE0'0000'0000'0000},
    {"2^1024 overflows", 2, 1024, err_bits},
    {"10^15", 10, 15, 0x430C'6BF5'2634'0000},
    {"10^-1", 10, -1, 0x3FB9'9999'9999'999A},
    {"10^308", 10, 308, 0x7FE1'CCF3'85EB'C8A0},
    {"10^-32768 underflows to ERR", 10, -32768, err_bits},
};

TEST(IntegerPower, Cases) {
    for (const IntegerPowerCase& c : integer_powers) {
        SCOPED_TRACE(c.name);
        Instance& in = testing::fresh_instance();
        push_packed(in, testing::bits_of(c.base));
        // Only the base is on the stack, so the result takes its place and the depth stays 1.
        integer_power(in, c.n);
        ASSERT_EQ(stack_depth(in), 1);
        EXPECT_EQ(testing::hex(pop_packed(in)), testing::hex(c.result));
    }
}

TEST(IntegerPower, TheAccumulatorIsRoundedAfterEachProduct) {
    // 1.1^3: the accumulator holds 1.1, the squared base 1.1^2 keeps all 64
    // bits, and their product is rounded into the accumulator.
    Instance& in = testing::fresh_instance();
    push_packed(in, testing::bits_of(1.1));
    // 3 is binary 11, so both steps multiply: the first puts 1.1 into the accumulator, the second
    // multiplies it by the squared base.
    integer_power(in, 3);
    const std::uint64_t by_power = pop_packed(in);
    const StackValue base = unpack(testing::bits_of(1.1));
    // The square goes into the product without pack, so its extra bits count; pack followed by
    // unpack stands for the rounding of the accumulator. Packing the square as well could change
    // the last bit of the result.
    const StackValue expected = soft::multiply(soft::multiply(base, base), unpack(pack(base)));
    // The expected product is packed because the result popped above has already been rounded to a
    // double.
    EXPECT_EQ(testing::hex(by_power), testing::hex(pack(expected)));
}

TEST(Pi, PushesTheConstant) {
    Instance& in = testing::fresh_instance();
    push_pi_value(in);
    // Compared on the stack instead of through pop_packed, since packing would round the value and
    // hide a difference in its lowest bits.
    EXPECT_EQ(top(in), constants::pi);
}

}  // namespace
}  // namespace kalven
