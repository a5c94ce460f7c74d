#include <gtest/gtest.h>

#include <random>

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

// The product as the 16-bit partial products define it, word by word.
std::uint64_t partial_products(std::uint64_t a, std::uint64_t b) {
    using Wide = unsigned __int128;
    Wide sum = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j + i <= 3; ++j) {
            const std::uint64_t ai = (a >> (48 - 16 * i)) & 0xFFFF;
            const std::uint64_t bj = (b >> (48 - 16 * j)) & 0xFFFF;
            if (ai == 0 || bj == 0) continue;
            sum += Wide{ai * bj} << (16 * (6 - i - j));
        }
    }
    return static_cast<std::uint64_t>(sum >> 64);
}

TEST(Multiplication, MatchesThePartialProductsWordByWord) {
    std::mt19937_64 random(20261222);
    for (int n = 0; n < 20000; ++n) {
        const std::uint64_t a = random() | mantissa_leading_one;
        std::uint64_t b = random() | mantissa_leading_one;
        if (n % 4 == 1) b &= 0xFFFF'0000'FFFF'0000ULL;  // zero words are skipped
        std::uint64_t expected = partial_products(a, b);
        std::uint16_t exponent = 0x3FF + 0x3FF - 0x3FE;
        if ((expected & mantissa_leading_one) == 0) {
            expected <<= 1;
            --exponent;
        }
        ASSERT_EQ(soft::multiply(value(0, 0x3FF, a), value(0, 0x3FF, b)), value(0, exponent, expected))
            << std::hex << a << " * " << b;
    }
}

// Normalising one bit at a time, the exponent in 16 bits.
StackValue bitwise_normalised(StackValue a) {
    std::uint64_t mantissa = a.mantissa;
    if (mantissa == 0) return constants::zero;
    std::uint16_t exponent = a.exponent;
    while ((mantissa & mantissa_leading_one) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    if (exponent >= 2047) return constants::err;
    return StackValue{a.kind, exponent, mantissa};
}

TEST(NormaliseAndCheck, MatchesTheShiftsBitByBit) {
    std::mt19937_64 random(0x4E4F524D);
    for (int n = 0; n < 50000; ++n) {
        const unsigned leading_zeros = static_cast<unsigned>(random() % 65);
        const std::uint64_t mantissa = leading_zeros == 64 ? 0 : (random() | mantissa_leading_one) >> leading_zeros;
        const auto exponent = static_cast<std::uint16_t>(random() % 2 ? random() % 80 : 0x7FE - random() % 80 + 40);
        const StackValue v = testing::value(random() % 2 ? kind_negative : kind_positive, exponent, mantissa);
        ASSERT_EQ(soft::normalise_and_check(v), bitwise_normalised(v)) << std::hex << mantissa << " " << exponent;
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

// The long division as four 16-bit digits: an estimate from the top words,
// corrected down while R * 2^16 - q * B (80 bits) is negative.
std::uint64_t long_division(std::uint64_t a, std::uint64_t b) {
    using Wide = unsigned __int128;
    const Wide mask80 = (Wide{1} << 80) - 1;
    const std::uint64_t b_top = b >> 48;
    std::uint64_t r = a;
    std::uint64_t quotient = 0;
    for (int digit = 0; digit < 4; ++digit) {
        std::uint64_t q = (r >> 48) >= b_top ? 0xFFFF : (r >> 32) / b_top;
        Wide t = ((Wide{r} << 16) - Wide{q} * b) & mask80;
        while ((t >> 64) != 0) {
            --q;
            t = ((Wide{r} << 16) - Wide{q} * b) & mask80;
        }
        quotient = (quotient << 16) | q;
        r = static_cast<std::uint64_t>(t);
    }
    return quotient;
}

TEST(Division, MatchesTheLongDivisionDigitByDigit) {
    std::mt19937_64 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::uint64_t a = random() | mantissa_leading_one;
        std::uint64_t b = random() | mantissa_leading_one;
        if (n % 5 == 1) b = (b & 0xFFFF'0000'0000'0000ULL) | (a & 0x0000'FFFF'FFFF'FFFFULL);  // equal top words
        if (n % 5 == 2) b = b & 0xFFFF'0000'0000'0000ULL;
        if (n % 5 == 3) a = b - 1;  // just below the divisor
        if ((a & mantissa_leading_one) == 0) a |= mantissa_leading_one;
        std::uint64_t dividend = a;
        std::uint16_t exponent = 0x3FE;  // 1023 - (1023 - 1023) - 1
        if ((b >> 48) <= (a >> 48)) {
            dividend >>= 1;
            ++exponent;
        }
        std::uint64_t expected = long_division(dividend, b);
        while ((expected & mantissa_leading_one) == 0) {
            expected <<= 1;
            --exponent;
        }
        ASSERT_EQ(soft::divide(value(0, 0x3FF, a), value(0, 0x3FF, b)), value(0, exponent, expected))
            << std::hex << a << " / " << b;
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
        ASSERT_EQ(soft::truncated_quotient(dividend, divisor),
                  soft::truncated_quotient_by_wide_division(dividend, divisor))
            << std::hex << dividend << " / " << divisor;
    }
    EXPECT_EQ(soft::truncated_quotient(1, 2), 0x8000'0000'0000'0000ULL);
    EXPECT_EQ(soft::truncated_quotient(0xFFFF'FFFF'FFFF'FFFEULL, 0xFFFF'FFFF'FFFF'FFFFULL), 0xFFFF'FFFF'FFFF'FFFEULL);
}

}  // namespace
}  // namespace kalven
