/*
 * Checks the text that a value on the evaluator's stack becomes under a format code and a field
 * width. Most cases go through formatted, which pushes one value, lets format_value write it into
 * the work buffer and returns that text; strings and the empty stack repeat the same steps by
 * hand. Up to 0x4F the high digit of the code picks the style and the low digit the number of
 * decimals, so 0x22 is currency with two; from 0x70 to 0x7F the low digit picks the style instead.
 * The last tests call the integer, fixed and scientific conversions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "convert/format.h"
#include "convert/number_text.h"
#include "evaluator/stack.h"
#include "evaluator/text_sink.h"
#include "support.h"

namespace kalven {
namespace {

using testing::fresh_instance;
using testing::value_of;

// The text of one value as the request formats it.
std::string formatted(Instance& in, const StackValue& v, std::uint8_t code = format_general, std::uint16_t width = 0) {
    // The terminator goes through the sink like the text, so it must be written before the sink is
    // detached, or the returned buffer might not end where the text does.
    reset_stack(in);
    push(in, v);
    attach_work_buffer(in);
    format_value(in, code, width);
    put_character(in, '\0');
    detach_sink(in);
    EXPECT_EQ(stack_depth(in), 0) << "the value is removed";
    return in.work_buffer;
}

struct GeneralCase {
    double value;
    const char* text;
};

// Up to ten decimals are kept, rounded and with trailing zeros dropped, so 9.99999999999 carries
// over to 10. The integer part may take 14 characters, sign included: 99999999999999 fits, while
// its negative needs 15 and turns to the scientific form. An exponent of three digits does not fit
// that form and gives asterisks.
const GeneralCase general_cases[] = {
    {1.0 / 3, "0.3333333333"},
    {2.0 / 3, "0.6666666667"},
    {2.5, "2.5"},
    {0.1 + 0.2, "0.3"},
    {M_PI, "3.1415926536"},
    {32767, "32767"},
    {-32767, "-32767"},
    {-32768, "-32768"},
    {0, "0"},
    {-0.0, "0"},
    {65536.5, "65536.5"},
    {123456.789, "123456.789"},
    {99999999999999, "99999999999999"},
    {-9999999999999, "-9999999999999"},
    {-99999999999999, "-1.0000000E+14"},
    {100000000000000, "1.0000000E+14"},
    {1e15, "1.0000000E+15"},
    {123456789012345, "1.2345679E+14"},
    {0.00012345, "0.00012345"},
    {1e-5, "0.00001"},
    {2.5e-10, "0.0000000003"},
    {1e-10, "1.0000000E-10"},
    {1e-11, "1.0000000E-11"},
    {1e99, "1.0000000E+99"},
    {-1e99, "-1.0000000E+99"},
    {1e100, "********"},
    {1e300, "********"},
    {1e-300, "********"},
    {-0.000001, "-0.000001"},
    {-1.5, "-1.5"},
    {0.5, "0.5"},
    {1e-9, "0.000000001"},
    {1e10, "10000000000"},
    {281474976710656.0, "2.8147498E+14"},  // 2^48: the widest integer part gets the scientific form
    {9.99999999999, "10"},
};

TEST(GeneralStyle, FormatsNumbers) {
    Instance& in = fresh_instance();
    for (const GeneralCase& c : general_cases) {
        EXPECT_EQ(formatted(in, value_of(c.value)), c.text) << c.value;
    }
}

TEST(GeneralStyle, UsesTheNationalDecimalCharacter) {
    Instance& in = fresh_instance();
    in.national.decimal = ',';
    EXPECT_EQ(formatted(in, value_of(2.5)), "2,5");
    EXPECT_EQ(formatted(in, value_of(1.0 / 3)), "0,3333333333");
    EXPECT_EQ(formatted(in, value_of(1e15)), "1,0000000E+15");
    EXPECT_EQ(formatted(in, value_of(12)), "12");
}

TEST(FormatDispatcher, NonNumbers) {
    Instance& in = fresh_instance();
    EXPECT_EQ(formatted(in, constants::na), "NA");
    EXPECT_EQ(formatted(in, constants::err), "ERR");
    reset_stack(in);
    push_string(in, "ABC def");
    attach_work_buffer(in);
    format_value(in, format_general, 0);
    put_character(in, '\0');
    detach_sink(in);
    EXPECT_STREQ(in.work_buffer, "ABC def");
}

struct StyleCase {
    std::uint8_t code;
    std::uint16_t width;
    double value;
    const char* text;
};

const StyleCase style_cases[] = {
    {0x02, 0, 3.14159, "3.14"},
    {0x00, 0, 2.5, "3"},
    {0x00, 0, -2.5, "-3"},
    {0x01, 0, -0.04, "0.0"},
    {0x03, 0, 7, "7.000"},
    {0x0F, 0, 0.1, "0.100000000000000"},
    {0x00, 0, 1.8446744073709552e19, "********"},  // 2^64
    {0x00, 0, 1e19, "10000000000000002048"},       // the nudge adds one unit of the double
    {0x00, 0, 1.8446744073709550e19, "********"},
    {0x12, 0, 12345, "1.23E+04"},
    {0x12, 0, -12345, "-1.23E+04"},
    {0x11, 0, 9.99, "1.0E+01"},
    {0x10, 0, 0.000456, "5E-04"},
    {0x12, 0, 0, "0.00E+00"},
    {0x22, 0, 1234.5, "$1,234.50"},
    {0x22, 0, -1234.5, "($1,234.50)"},
    {0x20, 0, 12, "$12"},
    {0x42, 0, 1234567.891, "1,234,567.89"},
    {0x40, 0, -1234, "(1,234)"},
    {0x40, 0, 123, "123"},
    {0x40, 0, 123456, "123,456"},
    {0x31, 0, 0.125, "12.5%"},
    {0x30, 0, -0.5, "-50%"},
    {0x70, 0, 3, "+++"},
    {0x70, 0, -2, "--"},
    {0x70, 0, 0, "."},
    {0x70, 0, 2.7, "++"},
    {0x70, 0, 78, "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++"},
    {0x70, 0, 79, "********"},
    {0x70, 0, 1e6, "********"},
    {0x76, 0, 42, ""},
    {0x76, 4, 42, "    "},
    {0x72, 0, 1, "********"},  // a date style: not provided
    {0x7C, 3, 1, "***"},
    {0x50, 0, 2.5, "2.5"},
    {0x6F, 0, 2.5, "2.5"},
    {0x75, 0, 2.5, "2.5"},
    {0x7F, 0, 2.5, "2.5"},
    {0xF1, 0, 2.5, "2.5"},  // bit 7 is not examined
    {0x71, 8, 2.5, "    2.5 "},
    {0x71, 10, 1.0 / 3, "0.3333333 "},
    {0x71, 4, 12345, "****"},
    {0x71, 6, 12345, "12345 "},
    {0x71, 5, 1e100, "*****"},
    {0x71, 6, 1e15, "******"},
    {0x71, 20, 1e15, "   1.0000000000E+15 "},
    {0x02, 7, 3.14159, "  3.14 "},
    {0x02, 4, 3.14159, "****"},
};

TEST(FormatDispatcher, Styles) {
    Instance& in = fresh_instance();
    for (const StyleCase& c : style_cases) {
        EXPECT_EQ(formatted(in, value_of(c.value), c.code, c.width), c.text)
            << "code " << std::hex << int{c.code} << " width " << std::dec << c.width << " value " << c.value;
    }
}

// format_value must cope with having nothing to take: it writes ERR and leaves the depth at 0.
TEST(FormatDispatcher, AnEmptyStackGivesErr) {
    Instance& in = fresh_instance();
    reset_stack(in);
    attach_work_buffer(in);
    format_value(in, format_general, 0);
    put_character(in, '\0');
    detach_sink(in);
    EXPECT_STREQ(in.work_buffer, "ERR");
    EXPECT_EQ(stack_depth(in), 0);
}

// NA in width 6 is three blanks, the two letters and the closing blank. ERR needs four columns and
// becomes asterisks in three, whereas a string is cut to the width and gets no closing blank.
TEST(FormatDispatcher, WidthAppliesToNonNumbersToo) {
    Instance& in = fresh_instance();
    EXPECT_EQ(formatted(in, constants::na, format_general, 6), "   NA ");
    EXPECT_EQ(formatted(in, constants::err, format_general, 3), "***");
    reset_stack(in);
    push_string(in, "ABCDEF");
    attach_work_buffer(in);
    format_value(in, format_general, 3);
    put_character(in, '\0');
    detach_sink(in);
    EXPECT_STREQ(in.work_buffer, "ABC");
}

// negative_style 1 writes a minus sign and 0 parentheses; currency_position 0xFF puts the currency
// sign after the digits, inside the parentheses.
TEST(FormatDispatcher, CommaStylesFollowTheNationalSettings) {
    Instance& in = fresh_instance();
    in.national.decimal = ',';
    in.national.thousands = '.';
    in.national.negative_style = 1;
    in.national.currency_position = 0xFF;
    EXPECT_EQ(formatted(in, value_of(-1234567.5), 0x41), "-1.234.567,5");
    EXPECT_EQ(formatted(in, value_of(1234.5), 0x22), "1.234,50$");
    EXPECT_EQ(formatted(in, value_of(-1234.5), 0x22), "-1.234,50$");
    in.national.negative_style = 0;
    EXPECT_EQ(formatted(in, value_of(-1234.5), 0x22), "(1.234,50$)");
}

TEST(NumberText, IntegerText) {
    struct Case {
        std::int16_t n;
        const char* text;
    };
    constexpr Case cases[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {32767, "32767"}, {-32768, "-32768"}, {1000, "1000"}};
    for (const Case& c : cases) {
        // The longest text, "-32768", takes seven characters with its terminator; the returned
        // length leaves the terminator out.
        char out[8];
        EXPECT_EQ(integer_text(c.n, out), std::char_traits<char>::length(c.text));
        EXPECT_STREQ(out, c.text);
    }
}

// The length counts the closing blank, so "2.3 " gives 4. The refused 1e100 is still taken off the
// stack, as the final depth shows.
TEST(NumberText, FixedAndScientificEndInASpace) {
    Instance& in = fresh_instance();
    std::uint16_t length = 0;
    reset_stack(in);
    push(in, value_of(2.25));
    ASSERT_TRUE(fixed_decimal_text(in, 1, length));
    EXPECT_STREQ(in.format.buffer, "2.3 ");  // halves away from zero
    EXPECT_EQ(length, 4);
    push(in, value_of(-2.25));
    ASSERT_TRUE(scientific_text(in, 3, length));
    EXPECT_STREQ(in.format.buffer, "-2.250E+00 ");
    EXPECT_EQ(length, 11);
    push(in, value_of(1e100));
    EXPECT_FALSE(scientific_text(in, 3, length));
    EXPECT_EQ(stack_depth(in), 0);
}

}  // namespace
}  // namespace kalven
