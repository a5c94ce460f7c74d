#include <gtest/gtest.h>

#include <random>

#include "differential.h"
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
        EXPECT_EQ(soft::multiply(c.b, c.a), c.result) << "in the other order";
    }
}

// Against the partial products word by word (reference/numeric.h).
TEST(Multiplication, MatchesThePartialProductsWordByWord) {
    std::mt19937_64 random(20261222);
    for (int n = 0; n < 20000; ++n) {
        const std::uint64_t a = random() | mantissa_leading_one;
        std::uint64_t b = random() | mantissa_leading_one;
        if (n % 4 == 1) b &= 0xFFFF'0000'FFFF'0000ULL;  // zero words are skipped
        ASSERT_EQ(differential::check_multiply(value(0, 0x3FF, a), value(0, 0x3FF, b)), "");
    }
}

// Against normalising one bit at a time (reference/numeric.h).
TEST(NormaliseAndCheck, MatchesTheShiftsBitByBit) {
    std::mt19937_64 random(0x4E4F524D);
    for (int n = 0; n < 50000; ++n) {
        const unsigned leading_zeros = static_cast<unsigned>(random() % 65);
        const std::uint64_t mantissa = leading_zeros == 64 ? 0 : (random() | mantissa_leading_one) >> leading_zeros;
        const auto exponent = static_cast<std::uint16_t>(random() % 2 ? random() % 80 : 0x7FE - random() % 80 + 40);
        const StackValue v = testing::value(random() % 2 ? kind_negative : kind_positive, exponent, mantissa);
        ASSERT_EQ(differential::check_normalise(v), "");
    }
}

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

// Against the long division digit by digit (reference/numeric.h), on
// divisors whose top word equals the dividend's, divisors of one word and
// dividends just below the divisor.
TEST(Division, MatchesTheLongDivisionDigitByDigit) {
    std::mt19937_64 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::uint64_t a = random() | mantissa_leading_one;
        std::uint64_t b = random() | mantissa_leading_one;
        if (n % 5 == 1) b = (b & 0xFFFF'0000'0000'0000ULL) | (a & 0x0000'FFFF'FFFF'FFFFULL);  // equal top words
        if (n % 5 == 2) b = b & 0xFFFF'0000'0000'0000ULL;
        if (n % 5 == 3) a = b - 1;  // just below the divisor
        if ((a & mantissa_leading_one) == 0) a |= mantissa_leading_one;
        ASSERT_EQ(differential::check_divide(value(0, 0x3FF, a), value(0, 0x3FF, b)), "");
    }
}

// The quotient of the divide instruction against the 128-bit division, on
// dividends below, at and above the divisor.
TEST(Division, QuotientAgreesWithTheWideDivision) {
    std::mt19937_64 random(0x44495651);  // fixed seed
    for (int n = 0; n < 200000; ++n) {
        const std::uint64_t divisor = n % 7 == 0 ? random() >> (random() % 64) : random() | mantissa_leading_one;
        std::uint64_t dividend = random();
        if (n % 3 == 0) dividend = divisor - 1 - (random() & 0xFF);
        if (n % 11 == 0) dividend = divisor;
        if (divisor == 0) continue;
        ASSERT_EQ(soft::truncated_quotient(dividend, divisor), reference::truncated_quotient(dividend, divisor))
            << std::hex << dividend << " / " << divisor;
    }
    EXPECT_EQ(soft::truncated_quotient(1, 2), 0x8000'0000'0000'0000ULL);
    EXPECT_EQ(soft::truncated_quotient(0xFFFF'FFFF'FFFF'FFFEULL, 0xFFFF'FFFF'FFFF'FFFFULL), 0xFFFF'FFFF'FFFF'FFFEULL);
}

}  // namespace
}  // namespace kalven
