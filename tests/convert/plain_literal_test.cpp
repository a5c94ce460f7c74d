// The scanner's plain literals against the number parser (tests/differential.h):
// the same length, the same small integer or packed value, the same scratch,
// on generated texts under several national settings; and the literals it
// must read itself.
#include <gtest/gtest.h>

#include <random>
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

// Digits, decimal characters, the characters that end a literal badly, and
// the characters of every setting above.
std::string generated_text(std::mt19937_64& rng) {
    static const char alphabet[] = "01234567890123456789000999..,,%Ee$+-*) F5";
    std::string t;
    const auto length = static_cast<int>(rng() % 26);
    for (int k = 0; k < length; ++k) t += alphabet[rng() % (sizeof alphabet - 1)];
    return t;
}

// A literal of the form formulas are written in: digits, a decimal point,
// more digits, and what follows it in a formula.
std::string well_formed_literal(std::mt19937_64& rng, char decimal) {
    std::string t;
    const auto integer_digits = static_cast<int>(rng() % 21);
    const auto places = static_cast<int>(rng() % 21);
    for (int k = 0; k < integer_digits; ++k) t += static_cast<char>('0' + rng() % 10);
    if (places > 0 || rng() % 5 == 0) t += decimal;
    for (int k = 0; k < places; ++k) t += static_cast<char>('0' + rng() % (k % 3 == 0 ? 2 : 10));
    static const char* const followers[] = {"", "+1", ")", "*2", "%", "E3", "$", ",5", ".5", "e-2"};
    t += followers[rng() % 10];
    return t;
}

TEST(PlainLiteral, AgreesWithTheNumberParser) {
    std::mt19937_64 rng(0x504C4149);  // fixed seed
    int read = 0;
    for (int i = 0; i < 60000; ++i) {
        const Settings& s = settings[static_cast<std::size_t>(i) % std::size(settings)];
        Instance& in = instance_for(s);
        const std::string text = i % 2 ? generated_text(rng) : well_formed_literal(rng, s.decimal);
        PlainLiteral literal{};
        Instance& probe = instance_for(s);
        read += read_plain_literal(probe, text.c_str(), literal);
        in.numeric.elementary = 0x0123'4567'89AB'CDEFULL;
        const std::string difference = differential::check_plain_literal(in, text.c_str());
        ASSERT_EQ(difference, "") << "text \"" << text << "\" decimal " << s.decimal << " currency \"" << s.currency
                                  << "\"";
    }
    EXPECT_GT(read, 20000) << "the fast path reads too few of the literals";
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
    for (const char* t : {"1", "32767", "0.5", "12345.678", "1234567890123456789", "7+", "2)"}) {
        PlainLiteral literal{};
        EXPECT_TRUE(read_plain_literal(in, t, literal)) << t;
    }
    for (const char* t : {"12345678901234567890", "1E3", "7%", "5$", ".", "+1", " 1"}) {
        PlainLiteral literal{};
        EXPECT_FALSE(read_plain_literal(in, t, literal)) << t;
    }
}

}  // namespace
}  // namespace kalven
