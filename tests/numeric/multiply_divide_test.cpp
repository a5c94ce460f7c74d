/*
 * Checks software multiplication and division of stack values against tables of expected results,
 * down to the last mantissa bit. Each row holds two operands and a result, built from packed
 * doubles with unpack, from the three parts with value, or taken from named constants. One loop
 * per table feeds the rows to soft::multiply or soft::divide, and products are also taken with the
 * operands swapped. A mantissa quotient is also tested directly at its limits.
 */
#include <gtest/gtest.h>

#include "numeric/arithmetic.h"
#include "numeric_support.h"

namespace kalven {
namespace {

using testing::value;

struct BinaryCase {
    const char* name;
    StackValue a;
    StackValue b;
    StackValue result;
};

// Mantissas keep their top bit and exponents are biased by 1023: 21 is 1.3125 * 2^4, hence
// exponent 0x403 and a mantissa starting with A8.
const BinaryCase products[] = {
    {"3 * 7", unpack(0x4008'0000'0000'0000), unpack(0x401C'0000'0000'0000), value(0x00, 0x403, 0xA800'0000'0000'0000)},
    {"-3 * 7", unpack(0xC008'0000'0000'0000), unpack(0x401C'0000'0000'0000), value(0xFF, 0x403, 0xA800'0000'0000'0000)},
    {"-3 * -7", unpack(0xC008'0000'0000'0000), unpack(0xC01C'0000'0000'0000),
     value(0x00, 0x403, 0xA800'0000'0000'0000)},
    // The exact upper half would end ...FFFE; the missing partial products cost 3 units.
    {"all ones squared", value(0x00, 0x3FF, 0xFFFF'FFFF'FFFF'FFFF), value(0x00, 0x3FF, 0xFFFF'FFFF'FFFF'FFFF),
     value(0x00, 0x400, 0xFFFF'FFFF'FFFF'FFFB)},
    {"pi squared", constants::pi, constants::pi, value(0x00, 0x402, 0x9DE9'E64D'F22E'F2D1)},
    {"the double 1/3 squared", unpack(0x3FD5'5555'5555'5555), unpack(0x3FD5'5555'5555'5555),
     value(0x00, 0x3FB, 0xE38E'38E3'8E38'DC6E)},
    {"1E200 * 1E200 overflows", unpack(0x6974'E718'D7D7'625A), unpack(0x6974'E718'D7D7'625A), constants::err},
    {"1E-200 * 1E-200 underflows to ERR", unpack(0x1668'7E92'154E'F7AC), unpack(0x1668'7E92'154E'F7AC), constants::err},
    {"0 * 1E-300", constants::zero, unpack(0x01A5'6E1F'C2F8'F359), constants::zero},
    {"-1 * 0 is the positive zero", unpack(0xBFF0'0000'0000'0000), constants::zero, constants::zero},
};

TEST(Multiplication, Cases) {
    for (const BinaryCase& c : products) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(soft::multiply(c.a, c.b), c.result);
        // Leaving out partial products could make the result depend on the operand order, so the
        // swapped product must match too.
        EXPECT_EQ(soft::multiply(c.b, c.a), c.result) << "in the other order";
    }
}

// Quotients are cut, not rounded: 1 / 10 ends in CCCC, where rounding to nearest would give CCCD.
const BinaryCase quotients[] = {
    {"6 / 3", unpack(0x4018'0000'0000'0000), unpack(0x4008'0000'0000'0000), value(0x00, 0x400, 0x8000'0000'0000'0000)},
    {"1 / 3 truncates", constants::one, unpack(0x4008'0000'0000'0000), value(0x00, 0x3FD, 0xAAAA'AAAA'AAAA'AAAA)},
    {"1 / 10 truncates below the constant 0.1", constants::one, constants::ten,
     value(0x00, 0x3FB, 0xCCCC'CCCC'CCCC'CCCC)},
    {"-1 / 10", unpack(0xBFF0'0000'0000'0000), constants::ten, value(0xFF, 0x3FB, 0xCCCC'CCCC'CCCC'CCCC)},
    {"0 / -1 is the positive zero", constants::zero, unpack(0xBFF0'0000'0000'0000), constants::zero},
    {"7 / 0", unpack(0x401C'0000'0000'0000), constants::zero, constants::err},
    {"0 / 0", constants::zero, constants::zero, constants::err},
    {"1E308 / 1E-10 overflows", unpack(0x7FE1'CCF3'85EB'C8A0), unpack(0x3DDB'7CDF'D9D7'BDBB), constants::err},
    {"1E-300 / 1E100 underflows to ERR", unpack(0x01A5'6E1F'C2F8'F359), unpack(0x54B2'49AD'2594'C37D), constants::err},
};

TEST(Division, Cases) {
    for (const BinaryCase& c : quotients) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(soft::divide(c.a, c.b), c.result);
    }
}

// The quotient of the divide instruction at its edges: the smallest
// dividend, and a dividend just below the divisor (the row quotient of
// fast_path_checks.h takes random ones against the 128-bit division).
TEST(Division, QuotientAtTheEdges) {
    // The result is the dividend times 2^64 over the divisor, which fits 64 bits only while the
    // dividend is below the divisor: 2^64 / 2 is 2^63.
    EXPECT_EQ(soft::truncated_quotient(1, 2), 0x8000'0000'0000'0000ULL);
    // With d = 2^64 - 1, (d - 1) * 2^64 / d is 2^64 - 1 - 1/d, cut to 2^64 - 2.
    EXPECT_EQ(soft::truncated_quotient(0xFFFF'FFFF'FFFF'FFFEULL, 0xFFFF'FFFF'FFFF'FFFFULL), 0xFFFF'FFFF'FFFF'FFFEULL);
}

}  // namespace
}  // namespace kalven
