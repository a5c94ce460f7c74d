// The scanner's plain literals against the number parser (tests/differential.h)
// around the edges of the fast path, under several national settings, and
// the literals it must read itself; the row plain_literal of
// fast_path_checks.h takes generated texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "differential.h"
#include "number_parser_support.h"

namespace kalven {
namespace {

using testing::parser_instance;

struct Settings {
    char decimal;
    const char* currency;
    std::uint8_t currency_position;
};

constexpr Settings settings[] = {
    {'.', "$", 0x00},  {',', "$", 0x00}, {'.', "$", 0xFF}, {'.', ".", 0x00}, {',', ",", 0xFF},
    {'.', "Fr", 0x00}, {'.', "", 0x00},  {'5', "$", 0x00}, {'E', "$", 0x00}, {'%', "%", 0xFF},
};

Instance& instance_for(const Settings& s) {
    Instance& in = parser_instance(s.decimal);
    std::memset(in.national.currency, 0, sizeof in.national.currency);
    std::memcpy(in.national.currency, s.currency, std::strlen(s.currency));
    in.national.currency_position = s.currency_position;
    in.numeric.elementary = 0x0123'4567'89AB'CDEFULL;
    return in;
}

// Around the edges of the fast path: 19 and 20 digits, 32767 and 32768,
// places up to 19, an integer written with places, zero in every form.
TEST(PlainLiteral, EdgesAgreeWithTheNumberParser) {
    const char* texts[] = {
        "32767",
        "32768",
        "32767.0",
        "32768.0",
        "0",
        "0.0",
        "000",
        ".0",
        "0.",
        "5.",
        ".5",
        "1.0000000000000000001",
        "1234567890123456789",
        "12345678901234567890",
        "9999999999999999999",
        "0.1",
        "0.2",
        "0.3",
        "2.25",
        "0.125",
        "1E3",
        "1E22",
        "1E23",
        "0.5E-21",
        "0.5E-22",
        "9999999999999999999E3",
        "1.5E0",
        "1E-0",
        "1E+5",
        "12E99",
        "1e-5",
        "0.000001E5",
        "32767E0",
        "3.2767E4",
        "3.2768E4",
        "5E-1",
        "1E",
        "2E-",
        "7E123",
        "7%",
        "$5",
        "5$",
        "1.2.3",
        "00000000000000000007",
        ".1234567890123456789",
        "3.14159265358979",
        "65535",
        "99999",
    };
    for (const Settings& s : settings) {
        for (const char* t : texts) {
            Instance& in = instance_for(s);
            ASSERT_EQ(differential::check_plain_literal(in, t), "") << t << " decimal " << s.decimal;
        }
    }
}

TEST(PlainLiteral, ReadsTheCommonLiteralsItself) {
    Instance& in = instance_for(settings[0]);
    for (const char* t : {"1", "32767", "0.5", "12345.678", "1234567890123456789", "7+", "2)", "1E3", "6.963E-1",
                          "2.5e+12", "1E22", "0.5E-21"}) {
        PlainLiteral literal{};
        std::strcpy(in.work_buffer, t);
        EXPECT_TRUE(read_plain_literal(in, in.work_buffer, literal)) << t;
    }
    // An exponent of three digits, without a digit, or beyond 10^22 once the
    // places are taken off, is the number parser's.
    for (const char* t :
         {"12345678901234567890", "7%", "5$", ".", "+1", " 1", "1E123", "1E", "1E-", "1E23", "0.5E-22", "1E-23"}) {
        PlainLiteral literal{};
        std::strcpy(in.work_buffer, t);
        EXPECT_FALSE(read_plain_literal(in, in.work_buffer, literal)) << t;
    }
}

}  // namespace
}  // namespace kalven
