// The 16-bit integer parser.
#include <gtest/gtest.h>

#include "convert/integer_parser.h"

namespace kalven {
namespace {

struct Case {
    const char* text;
    bool parsed;
    // Negative input is stored modulo 65536, so "-1" gives 0xFFFF and "-65535" gives 1. A
    // magnitude above 65535 fails instead of wrapping.
    std::uint16_t value;
    int consumed;
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseInteger16 : public ::testing::TestWithParam<Case> {};

TEST_P(ParseInteger16, ValueAndEnd) {
    const Case& c = GetParam();
    const char* p = c.text;
    // Matches no expected value, so a parser that reports success without storing a result is
    // caught, even for texts such as "-" that give 0.
    std::uint16_t value = 0x5555;
    EXPECT_EQ(parse_integer16(p, value), c.parsed);
    // After a failure neither the value nor the position is checked; the zeros in those cases only
    // fill the fields.
    if (!c.parsed) return;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(p - c.text, c.consumed);
}

// clang-format off
constexpr Case cases[] = {
    {"65535",  true,  0xFFFF, 5},
    {"65536", false, 0, 0},
    {"99999", false, 0, 0},
    {"655350", false, 0, 0},
    {"-1",     true,  0xFFFF, 2},
    {"-65535", true,  0x0001, 6},
    {"-0",     true,  0x0000, 2},
    {"+12",    true,  12,     3},
    {"007",    true,  7,      3},
    {"12A",    true,  12,     2},
    {"8192)",  true,  8192,   4},
    {"",       true,  0,      0},
    {"-",      true,  0,      1},
    {"X",      true,  0,      0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, ParseInteger16, ::testing::ValuesIn(cases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace kalven
