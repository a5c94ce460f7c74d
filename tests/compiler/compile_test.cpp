// Formula texts and the exact bytecode they compile to.
#include <gtest/gtest.h>

#include <random>

#include "compiler_support.h"
#include "differential.h"

namespace kalven::testing {
namespace {

struct Case {
    const char* text;
    // Hex bytes, operands before their operator, or "fails". "2*(3+4)" gives 05 02 00 for 2, low
    // byte first, then 3 and 4 likewise, 09 for the sum, 04 for the parentheses, which are kept,
    // 0B for the product and 03 for the end.
    const char* bytecode;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.text; }

class CompilesTo : public ::testing::TestWithParam<Case> {};

TEST_P(CompilesTo, Bytecode) {
    // A fresh block has its current cell at A1, so in the tables a relative reference to A1 has
    // distance zero.
    Instance& in = compiler_instance();
    EXPECT_EQ(compiled(in, GetParam().text), GetParam().bytecode);
}

// clang-format off
constexpr Case precedence_cases[] = {
    {"2*(3+4)",     "05 02 00 05 03 00 05 04 00 09 04 0B 03"},
    {"2+3*4",       "05 02 00 05 03 00 05 04 00 0B 09 03"},
    {"2*3+4",       "05 02 00 05 03 00 0B 05 04 00 09 03"},
    {"1-2+3",       "05 01 00 05 02 00 0A 05 03 00 09 03"},
    {"6/3-1",       "05 06 00 05 03 00 0C 05 01 00 0A 03"},
    {"-2^2",        "05 02 00 05 02 00 0D 08 03"},
    {"2^3^2",       "05 02 00 05 03 00 0D 05 02 00 0D 03"},
    {"-2*3",        "05 02 00 08 05 03 00 0B 03"},
    {"1+2&3",       "05 01 00 05 02 00 09 05 03 00 18 03"},
    {"1=1#AND#2=2", "05 01 00 05 01 00 0E 05 02 00 05 02 00 0E 14 03"},
    {"1#OR#0",      "05 01 00 05 00 00 15 03"},
    {"#NOT#1=2",    "05 01 00 05 02 00 0E 16 03"},
    {"1=#NOT#2",    "05 01 00 05 02 00 16 0E 03"},
    {"#not#1",      "05 01 00 16 03"},
    {"1<>2",        "05 01 00 05 02 00 0F 03"},
    {"1<=2",        "05 01 00 05 02 00 10 03"},
    {"1>=2",        "05 01 00 05 02 00 11 03"},
    {"1<2",         "05 01 00 05 02 00 12 03"},
    {"1>2",         "05 01 00 05 02 00 13 03"},
    {"1+2=3*4",     "05 01 00 05 02 00 09 05 03 00 05 04 00 0B 0E 03"},
    {"2*-3",        "05 02 00 05 03 00 08 0B 03"},
    {"2^-1",        "05 02 00 05 01 00 08 0D 03"},
    {"--2",         "05 02 00 08 08 03"},
    {"2*+3",        "05 02 00 05 03 00 17 0B 03"},
    {"++2",         "05 02 00 03"},
    {"-2",          "05 02 00 08 03"},
    {"(2)",         "05 02 00 04 03"},
    {"((2))",       "05 02 00 04 04 03"},
    {"(1+2)*(3-4)", "05 01 00 05 02 00 09 04 05 03 00 05 04 00 0A 04 0B 03"},
};

// A function with a variable number of arguments carries the count after its code: @SUM(1,2,3)
// ends in 50 03 before the end mark, whereas @IF has 3B alone. A range counts as one argument.
// Where a function wants a range, a single cell is widened: @COLS(A1) writes code 02 with the cell
// twice, but in @COLS((A1)) the parentheses keep it a cell, code 01. @CELL widens its second
// argument and not its first.
constexpr Case function_cases[] = {
    {"@SUM(A1..B2,5)",  "02 00 80 00 80 01 80 01 80 05 05 00 50 02 03"},
    {"@SUM(1,2,3)",     "05 01 00 05 02 00 05 03 00 50 03 03"},
    {"@CHOOSE(1,2,3)",  "05 01 00 05 02 00 05 03 00 30 03 03"},
    {"@SUM(A1..B2)",    "02 00 80 00 80 01 80 01 80 50 01 03"},
    {"@SUM(A1)",        "01 00 80 00 80 50 01 03"},
    {"@SUM((A1..B2))",  "02 00 80 00 80 01 80 01 80 04 50 01 03"},
    {"@SUM(A1;B2)",     "01 00 80 00 80 01 01 80 01 80 50 02 03"},
    {"@IF(1,2,3)",      "05 01 00 05 02 00 05 03 00 3B 03"},
    {"@COLS(A1)",       "02 00 80 00 80 00 80 00 80 63 03"},
    {"@COLS((A1))",     "01 00 80 00 80 04 63 03"},
    {"@ROWS(A1)",       "02 00 80 00 80 00 80 00 80 64 03"},
    {"@S(A1)",          "02 00 80 00 80 00 80 00 80 6F 03"},
    {"@N(A1)",          "02 00 80 00 80 00 80 00 80 70 03"},
    {"@CELL(1,A1)",     "05 01 00 02 00 80 00 80 00 80 00 80 6C 03"},
    {"@CELL(A1,A1)",    "01 00 80 00 80 02 00 80 00 80 00 80 00 80 6C 03"},
    {"@@(A1)",          "01 00 80 00 80 73 03"},
    {"@PI",             "26 03"},
    {"@TRUE",           "34 03"},
    {"@RAND",           "35 03"},
    {"@NA",             "1F 03"},
    {"@ERR",            "20 03"},
    {"@NOW",            "37 03"},
    {"@TODAY",          "37 22 03"},
    {"@TODAY+1",        "37 22 05 01 00 09 03"},
    {"@ATAN2(1,2)",     "05 01 00 05 02 00 2A 03"},
    {"@ATAN(1)",        "05 01 00 2B 03"},
    {"@ABS(-2)",        "05 02 00 08 21 03"},
    {"2+@ABS(1)",       "05 02 00 05 01 00 21 09 03"},
    {"@sum(1)",         "05 01 00 50 01 03"},
    // The first name in code order that begins the text wins.
    {"@DATEVALUE(1)",   "05 01 00 4D 03"},
    {"@DATE(1,2,3)",    "05 01 00 05 02 00 05 03 00 36 03"},
    {"@CELLPOINTER(1)", "05 01 00 4F 03"},
    {"@ISERR(1)",       "05 01 00 32 03"},
    {"@DDB(1,2,3,4)",   "05 01 00 05 02 00 05 03 00 05 04 00 79 03"},
    {"@SUM(@SUM(1),2)", "05 01 00 50 01 05 02 00 50 02 03"},
    {"@IF(1=1,@PI,2)",  "05 01 00 05 01 00 0E 26 05 02 00 3B 03"},
    {"@SUM(1)*1.5",     "05 01 00 50 01 00 00 00 00 00 00 00 F8 3F 0B 03"},
};

// A cell is code 01, a column word and a row word, low byte first and counted from zero; the top
// bit marks a relative part. "+$B3" gives column 0x0001 and row 0x8002. A range, code 02, keeps
// its corners in the order written, so B2..A1 is not turned round, yet A1..A1 shrinks to a single
// cell.
constexpr Case reference_cases[] = {
    {"+A1",           "01 00 80 00 80 03"},
    {"+$A$1",         "01 00 00 00 00 03"},
    {"+$B3",          "01 01 00 02 80 03"},
    {"+B$3",          "01 01 80 02 00 03"},
    {"+!A1",          "01 00 80 00 80 03"},
    {"+a1",           "01 00 80 00 80 03"},
    {"+AA1",          "01 1A 80 00 80 03"},
    {"+IV8192",       "01 FF 80 FF 9F 03"},
    {"+$IV$8192",     "01 FF 00 FF 1F 03"},
    {"+A1+B2",        "01 00 80 00 80 01 01 80 01 80 09 03"},
    {"@SUM(A1.B2)",   "02 00 80 00 80 01 80 01 80 50 01 03"},
    {"@SUM(A1...B2)", "02 00 80 00 80 01 80 01 80 50 01 03"},
    {"@SUM(!A1..$B$2)", "02 00 80 00 80 01 00 01 00 50 01 03"},
    {"@SUM(B2..A1)",  "02 01 80 01 80 00 80 00 80 50 01 03"},
    {"@SUM(A1..A1)",  "01 00 80 00 80 50 01 03"},
    {"@SUM(A1..B2)+1", "02 00 80 00 80 01 80 01 80 50 01 05 01 00 09 03"},
    {"+A1&B1",        "01 00 80 00 80 01 01 80 00 80 18 03"},
    {"+A1#AND#B1",    "01 00 80 00 80 01 01 80 00 80 14 03"},
};

// The value picks the form, not the spelling: a whole number up to 32767 is code 05 with a word,
// so 2.0 and 1.5E3 (1500, 0x05DC) are short, while 32768 and fractions take code 00 and an
// eight-byte double. A text is code 06, its characters and a zero byte, with a doubled quote
// stored once.
constexpr Case literal_cases[] = {
    {"+\"AB\"",       "06 41 42 00 03"},
    {"+\"A\"\"B\"",   "06 41 22 42 00 03"},
    {"+\"\"",         "06 00 03"},
    {"+\"A B\"",      "06 41 20 42 00 03"},
    {"+\"A\"&\"B\"",  "06 41 00 06 42 00 18 03"},
    {"0",             "05 00 00 03"},
    {"0.5",           "00 00 00 00 00 00 00 E0 3F 03"},
    {".5",            "00 00 00 00 00 00 00 E0 3F 03"},
    {"32767",         "05 FF 7F 03"},
    {"32768",         "00 00 00 00 00 00 00 E0 40 03"},
    {"2.0",           "05 02 00 03"},
    {"1E2",           "05 64 00 03"},
    {"1E5",           "00 00 00 00 00 00 6A F8 40 03"},
    {"1.5E3",         "05 DC 05 03"},
    {"50%",           "00 00 00 00 00 00 00 E0 3F 03"},
    {"12.5",          "00 00 00 00 00 00 00 29 40 03"},
    {"1.2",           "00 33 33 33 33 33 33 F3 3F 03"},
    {"5E+2",          "05 F4 01 03"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Precedence, CompilesTo, ::testing::ValuesIn(precedence_cases));
INSTANTIATE_TEST_SUITE_P(Functions, CompilesTo, ::testing::ValuesIn(function_cases));
INSTANTIATE_TEST_SUITE_P(References, CompilesTo, ::testing::ValuesIn(reference_cases));
INSTANTIATE_TEST_SUITE_P(Literals, CompilesTo, ::testing::ValuesIn(literal_cases));

// --- national settings ------------------------------------------------------

struct NationalCase {
    char decimal;
    char list_separator;
    const char* text;
    const char* bytecode;
};

// The settings are printed too because one text can stand under several of them: "@SUM(A1.B2)" has
// two arguments when the full stop separates and one range when ";" does.
void PrintTo(const NationalCase& c, std::ostream* os) {
    *os << c.text << " (decimal " << c.decimal << ", list " << c.list_separator << ")";
}

class CompilesWithSettings : public ::testing::TestWithParam<NationalCase> {};

TEST_P(CompilesWithSettings, Bytecode) {
    const NationalCase& c = GetParam();
    Instance& in = compiler_instance(c.decimal, c.list_separator);
    EXPECT_EQ(compiled(in, c.text), c.bytecode);
}

// clang-format off
constexpr NationalCase national_cases[] = {
    // The full stop as list separator: one full stop separates, more join.
    {',', '.', "@SUM(A1.B2)",   "01 00 80 00 80 01 01 80 01 80 50 02 03"},
    {',', '.', "@SUM(A1..B2)",  "02 00 80 00 80 01 80 01 80 50 01 03"},
    {',', '.', "@SUM(A1...B2)", "02 00 80 00 80 01 80 01 80 50 01 03"},
    {',', '.', "@SUM(1.2)",     "05 01 00 05 02 00 50 02 03"},
    {',', '.', "1,5*2",         "00 00 00 00 00 00 00 F8 3F 05 02 00 0B 03"},
    {',', '.', "@SUM(A1;B2)",   "01 00 80 00 80 01 01 80 01 80 50 02 03"},
    // ";" as list separator: the comma is no separator any more.
    {'.', ';', "@SUM(1;2)",     "05 01 00 05 02 00 50 02 03"},
    {'.', ';', "@SUM(1,2)",     "fails"},
    {'.', ';', "@SUM(A1.B2)",   "02 00 80 00 80 01 80 01 80 50 01 03"},
    // An earlier operator table entry wins over the separator that shares
    // its first character; the separator still matches where they do not.
    {'.', '+', "@SUM(1+2)",     "05 01 00 05 02 00 09 50 01 03"},
    {'.', '#', "@SUM(1#2)",     "05 01 00 05 02 00 50 02 03"},
    {'.', '#', "1#AND#2",       "05 01 00 05 02 00 14 03"},
    {'.', '#', "#NOT#1",        "05 01 00 16 03"},
    // A comma as the decimal character.
    {',', ';', ",5",            "00 00 00 00 00 00 00 E0 3F 03"},
    {',', ';', "1.5",           "fails"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(National, CompilesWithSettings, ::testing::ValuesIn(national_cases));

// --- failures ---------------------------------------------------------------

class FailsToCompile : public ::testing::TestWithParam<const char*> {};

// compiled() does not catch FatalError, so these texts have to be turned down by the ordinary
// failure return; an exception would fail the test. Some sit just past a limit, such as column IW
// after IV, or row 65537, which cut to 16 bits would pass for row 1.
TEST_P(FailsToCompile, FailureMark) {
    Instance& in = compiler_instance();
    EXPECT_EQ(compiled(in, GetParam()), "fails");
}

// clang-format off
constexpr const char* failing_texts[] = {
    "",  "+",  "++",
    // parser
    "@IF(1,2)", "@IF(1,2,3,4)", "@CHOOSE(A1..B2,1)", "@ABS(A1..B2)", "@SUM(1,2", "@SUM()", "@PI()",
    "@PI(", "1)", "+)", "2*", "+*2", "*2", "^2", "1#NOT#2", "1,2", "(1,2)", "+A1..B2", "(A1..B2)",
    "+A1..B2+1", "1+A1..B2", "@COLS(A1+1)", "2A1", "2(3)", "(2)(3)", "((2)", "(2))", "-", "1+",
    "@SUM(1,)", "@SUM(,1)", "@ISNA(@NA,1)",
    // scanner
    "+A1 B1", "1 + 2", " 1", "+A1(2)", "+A1:B2", "+A1\"X\"", "+A1@PI", "+IW1", "+A0", "+A8193",
    "+A65537", "+A99999", "+ABC1", "+A", "+$", "+$$A1", "+A$$1", "+1A", "@PIX", "@TODAYX", "@APP(1)",
    "@XYZ", "@", "@@", "+\"AB", "+\"A\"\"", ".", ".E2", "1E100", "1E-100", "@SUM(A1.)",
    "@SUM(A1..)", "@SUM(A1..X)", "@SUM(A1..1)", "+B", "+%", "1%%",
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Texts, FailsToCompile, ::testing::ValuesIn(failing_texts));

TEST(Compile, TextWithoutTerminatorInTheBufferFails) {
    Instance& in = compiler_instance();
    std::memset(in.work_buffer, '1', sizeof in.work_buffer);
    EXPECT_EQ(compile(in, 0), compile_failed);
    // At this offset no byte of the buffer is left to search, and the answer has to be the same
    // failure.
    EXPECT_EQ(compile(in, work_buffer_size), compile_failed);
}

// The search for the terminator, eight bytes at a time, against memchr: a
// terminator at every place of the buffer, before and after the offset, or
// none, among random bytes, with 0x01 or a byte from 0x80 on beside it
// (the bytes whose borrow or top bit the word-wide test must not mistake
// for a terminator).
TEST(Compile, TerminatorFoundWhereverItIs) {
    MessageCapture quiet;  // a random text may raise an internal error
    Instance& in = compiler_instance();
    std::mt19937_64 random(0x5445524D);  // fixed seed
    // Never zero, so a neighbour cannot become a second terminator. A 0x01 above a zero byte is
    // the hard case for the usual test, (x - 0x01..01) & ~x & 0x80..80: in two bytes, 0x0100 -
    // 0x0101 leaves 0xFFFF, and both bytes are flagged as zero although only the lower one is.
    const auto beside = [&] { return static_cast<char>(random() % 3 == 0 ? 0x01 : 0x80 + random() % 128); };
    for (const std::uint16_t offset : {0, 1, 3, 7, 8, 233, 241}) {
        // -1 stands for a buffer without a terminator.
        for (int at = -1; at < work_buffer_size; ++at) {
            // Fills with 1 to 255, so that the zero placed below is the only one in the buffer.
            for (char& c : in.work_buffer) c = static_cast<char>(random() % 4 == 0 ? beside() : 1 + random() % 255);
            if (at >= 0) {
                in.work_buffer[at] = '\0';
                if (at > 0) in.work_buffer[at - 1] = beside();
                if (at + 1 < work_buffer_size) in.work_buffer[at + 1] = beside();
            }
            // A terminator before the offset does not count: with offset 8 and the zero at 3,
            // memchr looks from 8 on and found is false.
            const bool found = std::memchr(in.work_buffer + offset, '\0', work_buffer_size - offset) != nullptr;
            ASSERT_EQ(differential::check_terminator_search(in.work_buffer + offset, work_buffer_size - offset), "")
                << "offset " << offset << ", terminator at " << at;
            // Whether the random bytes compile, fail or raise a fatal error is left open; the
            // reason checked below is what matters.
            try {
                compile(in, offset);
            } catch (const FatalError&) {
            }
            // The instance is not zeroed between rounds, so compile has to renew the reason each
            // time, or formula_too_long from an earlier round would show up where a terminator
            // exists.
            ASSERT_EQ(in.compiler.failure.reason == FailureReason::formula_too_long, !found)
                << "offset " << offset << ", terminator at " << at;
        }
    }
}

TEST(Compile, TextAtAnOffsetOfTheWorkBuffer) {
    Instance& in = compiler_instance();
    std::strcpy(in.work_buffer, "XYZ+@SUM(1,2)");
    // The text starts after "XYZ", but its bytecode at the front of the buffer: 3 + 3 bytes for
    // the constants, 2 for the function and its count and 1 for the end make 9.
    ASSERT_EQ(compile(in, 3), 9);
    EXPECT_EQ(hex(in.bytecode, 9), "05 01 00 05 02 00 50 02 03");
}

TEST(Compile, LongestTextOfTheRequestFlowCompiles) {
    // 120 additions of 1 in 241 characters.
    std::string text = "1";
    while (text.size() + 2 <= 241) text += "+1";
    Instance& in = compiler_instance();
    const std::string code = compiled(in, text.c_str());
    ASSERT_NE(code, "fails");
    // compiled() cuts a text that does not fit the work buffer, so the exact size is checked: 3
    // bytes for the first 1, 4 for each addition and 1 for the end make 484, and at two digits and
    // a blank each, less the last blank, 1451 characters.
    EXPECT_EQ(code.size(), (3 + 4 * 120 + 1) * 3 - 1);
}

TEST(Compile, LeavesNothingOnTheEvaluationStack) {
    Instance& in = compiler_instance();
    in.evaluation.stack_top = stack_capacity - 1;  // as a request that overflowed it
    EXPECT_EQ(compiled(in, "1.5+2"), "00 00 00 00 00 00 00 F8 3F 05 02 00 09 03");
    // -1 is the empty stack. compiled() does not touch stack_top, so compile itself has to reset
    // it.
    EXPECT_EQ(in.evaluation.stack_top, -1);
}

TEST(Compile, AcceptedFormulaLeavesBottomValueAndEnd) {
    Instance& in = compiler_instance();
    ASSERT_NE(compiled(in, "@SUM(1,(2))*3"), "fails");
    // With a function, inner parentheses and a product in the text, an operator left on the stack
    // would raise the count. It is asserted first because the entries below are read by position.
    ASSERT_EQ(in.compiler.operator_count, 3);
    EXPECT_EQ(in.compiler.operator_stack[0], 0x0F);
    EXPECT_EQ(in.compiler.operator_stack[1], 0xFE);
    EXPECT_EQ(in.compiler.operator_stack[2], 0x10);
}

TEST(Compile, CurrentCellMakesTheRelativeDistance) {
    Instance& in = compiler_instance();
    // Set after compiler_instance(), which zeroes the block. A relative distance is kept in 14
    // bits under the top bit: two to the left is 0x3FFE, with the bit 0xBFFE, written FE BF; two
    // down is 0x8002, written 02 80. $A$1 stays 0 and 0 wherever the current cell is.
    in.current_cell = ReferenceCell{2, 4};  // C5
    // A1 is two columns left (0x3FFE) and four rows up (0x3FFC), B7 one left and two down.
    EXPECT_EQ(compiled(in, "@SUM(A1..B7,$A$1)"), "02 FE BF FC BF FF BF 02 80 01 00 00 00 00 50 02 03");
}

}  // namespace
}  // namespace kalven::testing
