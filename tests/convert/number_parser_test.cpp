// The number parser: the value it pushes (as the packed bit pattern), how far
// it reads, and when it fails.
#include <gtest/gtest.h>

#include <cstring>

#include "base/instance.h"
#include "convert/national_settings_reader.h"
#include "convert/number_parser.h"
#include "evaluator/stack.h"
#include "number_parser_support.h"

namespace kalven {
namespace {

using testing::parser_instance;

// One row of the table below. A row with parsed false leaves consumed and packed at 0, and the
// test compares neither.
struct Case {
    const char* text;
    char decimal;
    bool parsed;
    // Counted from the start of the text, so leading spaces, a sign, a currency sign and a percent
    // sign count too: "  7" gives 3. An E without digits after it is also read, so "5E" gives 2.
    int consumed;
    // The bits of a double: 12.5 is 1.5625 * 2^3, which packs to 0x4029000000000000.
    std::uint64_t packed;  // when parsed
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << "\" decimal " << c.decimal; }

class ParseNumber : public ::testing::TestWithParam<Case> {};

TEST_P(ParseNumber, ValueAndEnd) {
    const Case& c = GetParam();
    // The same static block on every call, zeroed again each time, so no row sees the stack of the
    // row before.
    Instance& in = parser_instance(c.decimal);
    const char* p = c.text;
    EXPECT_EQ(parse_number(in, p), c.parsed);
    // Stops the row when the depth is wrong, so the pop below always has a value to take.
    ASSERT_EQ(stack_depth(in), 1);  // a value is left in every case
    if (!c.parsed) return;
    EXPECT_EQ(p - c.text, c.consumed);
    // Compares bits, not nearly equal values, so an error in the last place of the rounding fails
    // the row.
    EXPECT_EQ(pop_packed(in), c.packed) << std::hex << "expected " << c.packed;
}

// clang-format off
constexpr Case cases[] = {
    {"12.5",    '.', true, 4, 0x4029000000000000},
    {".5",      '.', true, 2, 0x3FE0000000000000},
    {"5.",      '.', true, 2, 0x4014000000000000},
    {"0.1",     '.', true, 3, 0x3FB999999999999A},
    {"0",       '.', true, 1, 0x0000000000000000},
    {"0.000",   '.', true, 5, 0x0000000000000000},
    {"50%",     '.', true, 3, 0x3FE0000000000000},
    {"12.5%",   '.', true, 5, 0x3FC0000000000000},
    {"1.5E3",   '.', true, 5, 0x4097700000000000},
    {"1.5e3",   '.', true, 5, 0x4097700000000000},
    {"2E-3",    '.', true, 4, 0x3F60624DD2F1A9FC},
    {"1E-5",    '.', true, 4, 0x3EE4F8B588E368F1},
    {"1E22",    '.', true, 4, 0x4480F0CF064DD592},
    {"5E+2",    '.', true, 4, 0x407F400000000000},
    {"5E",      '.', true, 2, 0x4014000000000000},
    {"5E*2",    '.', true, 2, 0x4014000000000000},
    {"1.2.3",   '.', true, 3, 0x3FF3333333333333},
    {"12A",     '.', true, 2, 0x4028000000000000},
    {"1,5",     ',', true, 3, 0x3FF8000000000000},
    {"1.5",     ',', true, 1, 0x3FF0000000000000},
    {"-12.5",   '.', true, 5, 0xC029000000000000},
    {"+3",      '.', true, 2, 0x4008000000000000},
    {"  7",     '.', true, 3, 0x401C000000000000},
    {"$5",      '.', true, 2, 0x4014000000000000},
    // 20 digits: the 64-bit mantissa is cut, then rounded when packed.
    {"98765432109876543210", '.', true, 20, 0x44156A9534E3949A},
    {".",       '.', false, 0, 0},
    {".E2",     '.', false, 0, 0},
    {"",        '.', false, 0, 0},
    {"E5",      '.', false, 0, 0},
    {"-",       '.', false, 0, 0},
    {"1E100",   '.', false, 0, 0},
    {"1E-100",  '.', false, 0, 0},
    {"1E65536", '.', false, 0, 0},
    // Exponent digits beyond 32767 do not wrap around into -99..99.
    {"1E65535", '.', false, 0, 0},
    {"1E-65535", '.', false, 0, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, ParseNumber, ::testing::ValuesIn(cases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The table sees values only after packing; this reads the stack entry itself. For 12.5 the
// exponent is 0x3FF + 3 = 0x402, and the mantissa keeps its leading one: 0xC8 / 0x80 = 200 / 128 =
// 1.5625.
TEST(ParseNumberValue, KeepsTheWholeMantissa) {
    Instance& in = parser_instance('.');
    const char* p = "12.5";
    ASSERT_TRUE(parse_number(in, p));
    const StackValue v = top(in);
    EXPECT_EQ(v.kind, kind_positive);
    EXPECT_EQ(v.exponent, 0x402);
    EXPECT_EQ(v.mantissa, 0xC800000000000000ULL);
}

// 99 is the largest exponent accepted; the table has 1E100 fail.
TEST(ParseNumberValue, LargestExponentIsANumber) {
    Instance& in = parser_instance('.');
    const char* p = "1E99";
    ASSERT_TRUE(parse_number(in, p));
    const StackValue v = top(in);
    EXPECT_FALSE(v.is_special());
    EXPECT_EQ(v.exponent, 0x3FF + 328);  // 2^328 <= 1E99 < 2^329
}

// The written exponent, -99, is accepted, but the 231 decimal places add to it: the number is
// 10^-330, and 10^330 is beyond the largest double, about 1.8 * 10^308. The parse still succeeds
// and leaves an error value on the stack.
TEST(ParseNumberValue, OverflowingScaleIsErrNotAFailure) {
    Instance& in = parser_instance('.');
    std::string text = "0.";
    text += std::string(230, '0');
    text += "1E-99";
    // Points into text, which must stay alive and unchanged during the parse.
    const char* p = text.c_str();
    ASSERT_TRUE(parse_number(in, p));
    EXPECT_TRUE(top(in).is_err());
}

}  // namespace
}  // namespace kalven
