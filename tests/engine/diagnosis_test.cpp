// kalven_diagnose: where a text stopped being a formula, and why.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "compiler/compile_failure.h"
#include "support.h"

namespace {

using kalven::testing::Engine;

// A refused text with the place and cause expected for it. The offset counts from zero and equals
// the text's length when the text ends too early, as with "+1+" and 3.
struct FailureCase {
    std::string text;
    std::uint16_t offset;
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of FailureCase. Only the first 30 characters are shown, which keeps the
// overlong texts readable.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.text.substr(0, 30); }

class Diagnosis : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Diagnosis, OffsetAndReason) {
    const FailureCase& c = GetParam();
    Engine e;
    // Start values that no case expects, so a diagnosis that was never written is noticed.
    kalven_diagnosis d{0xFFFF, nullptr};
    ASSERT_EQ(kalven_diagnose(e.handle, c.text.c_str(), &d), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(d.offset, c.offset);
    // Checked with ASSERT so that a null reason ends the case before the text is compared.
    ASSERT_NE(d.reason, nullptr);
    EXPECT_STREQ(d.reason, c.reason);
    // The original entry refuses the same text.
    EXPECT_EQ(e.calc(c.text), "#19");
    // The same after texts whose failures leave entries on the operator
    // stack: a diagnosis depends on its text alone.
    for (const char* before : {"+1+*2", "@SUM(1,", "+(1+2", "+1)*2"}) {
        // The earlier text's diagnosis goes to a structure of its own; its result is of no
        // interest here, only what it leaves behind in the instance.
        kalven_diagnosis left{};
        kalven_diagnose(e.handle, before, &left);
        ASSERT_EQ(kalven_diagnose(e.handle, c.text.c_str(), &d), KALVEN_NOT_A_FORMULA);
        EXPECT_EQ(d.offset, c.offset) << "after " << before;
        EXPECT_STREQ(d.reason, c.reason) << "after " << before;
    }
}

// One "+" and 242 digits make 243 characters, and the offset reported is 242, that of the last
// one. Without the "+" the limit comes one character sooner: 242 digits are refused at 241.
const std::string long_text = "+" + std::string(242, '1');

// The offset marks where the cause was noticed, which depends on its kind. A number out of range
// or a misplaced range is reported at its first character: 7 in "@SUM(1+A1..B2)". A wrong argument
// count is reported at the closing parenthesis, where the count is known: 12 in "@PI+@ABS(1,2)".
// An unclosed quotation or parenthesis is reported at the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, Diagnosis,
    ::testing::Values(
        // the request's checks
        FailureCase{"", 0, "the text is empty"}, FailureCase{"abc", 0, "not a formula"},
        FailureCase{" 1", 0, "not a formula"}, FailureCase{long_text, 242, "formula too long"},
        FailureCase{std::string(242, '1'), 241, "formula too long"},
        // the scanner
        FailureCase{"+\"abc", 5, "missing closing quotation mark"}, FailureCase{"+.", 1, "number without a digit"},
        FailureCase{"1E100", 0, "number out of range"}, FailureCase{"+2*1E-100", 3, "number out of range"},
        FailureCase{"@SUMM(1)", 0, "unknown function"}, FailureCase{"+@APP(1)", 1, "unknown function"},
        FailureCase{"+1 2", 2, "unexpected character"}, FailureCase{"+A1B", 3, "unexpected character"},
        FailureCase{"+A1:B2", 3, "unexpected character"}, FailureCase{"+$1", 2, "column letter expected"},
        FailureCase{"+A1..5", 5, "column letter expected"}, FailureCase{"+IW1", 1, "column out of range"},
        FailureCase{"+ABC1", 3, "row number expected"}, FailureCase{"+A0", 2, "row out of range"},
        FailureCase{"+A8193", 2, "row out of range"}, FailureCase{"+A65537", 2, "row out of range"},
        // the parser
        FailureCase{"+", 1, "formula ends too early"}, FailureCase{"+1+", 3, "formula ends too early"},
        FailureCase{"@SUM(1,", 7, "formula ends too early"}, FailureCase{"+(1+2", 5, "missing closing parenthesis"},
        FailureCase{"@SUM(1", 6, "missing closing parenthesis"},
        FailureCase{"+1)", 2, "closing parenthesis without an opening one"},
        FailureCase{"+1)+(2", 2, "closing parenthesis without an opening one"},
        FailureCase{"+1)*2", 2, "closing parenthesis without an opening one"},
        FailureCase{"+1+*2", 3, "operand expected"}, FailureCase{"+*2", 1, "operand expected"},
        FailureCase{"@SUM()", 5, "operand expected"}, FailureCase{"@SUM(1,)", 7, "operand expected"},
        FailureCase{"+1\"a\"", 2, "operator expected"}, FailureCase{"+1(2)", 2, "operator expected"},
        FailureCase{"+2A1+3", 2, "operator expected"}, FailureCase{"@PI(1)", 3, "operator expected"},
        FailureCase{"@TODAYX", 6, "operator expected"}, FailureCase{"+1#NOT#2", 2, "operator expected"},
        FailureCase{"+1,2", 2, "argument separator outside a function"},
        FailureCase{"+(1,2)", 3, "argument separator outside a function"},
        FailureCase{"@IF(1,2)", 7, "wrong number of arguments"},
        FailureCase{"@PI+@ABS(1,2)", 12, "wrong number of arguments"},
        FailureCase{"@MOD(A1..B2,1)", 5, "a range is not allowed here"},
        FailureCase{"@CHOOSE(A1..B2,1)", 8, "a range is not allowed here"},
        FailureCase{"+A1..B2", 1, "a range is not allowed here"},
        FailureCase{"+A1..B2+1", 1, "a range is not allowed here"},
        FailureCase{"@SUM(1+A1..B2)", 7, "a range is not allowed here"},
        // the one cell that "@COLS(" reads as a range, then an operator
        FailureCase{"@COLS(A1+1)", 6, "a range is not allowed here"},
        FailureCase{"@COLS(A1#AND#A1B2", 6, "a range is not allowed here"},
        // link references
        FailureCase{"+<<x", 4, "link reference without >>"},
        FailureCase{"+<<>>A1", 3, "link reference without a file name"},
        FailureCase{"+<<budget>>A1", 1, "linked files cannot be read"}));

// Success has to overwrite both start values: the offset becomes 0 and the reason an empty text,
// not a null pointer, so a caller can print it without a test.
TEST(DiagnosisOfFormulas, ATextThatCompilesHasNoReason) {
    Engine e;
    for (const char* text : {"+10/4", "@SUM(A1..B2)", "++1", "@COLS(A1)", "#NOT#1=2"}) {
        kalven_diagnosis d{0xFFFF, nullptr};
        EXPECT_EQ(kalven_diagnose(e.handle, text, &d), KALVEN_OK) << text;
        EXPECT_EQ(d.offset, 0);
        EXPECT_STREQ(d.reason, "") << text;
    }
}

TEST(DiagnosisOfFormulas, NothingOfAnEarlierTextIsReported) {
    Engine e;
    kalven_diagnosis d{0xFFFF, nullptr};
    // Each leaves on the operator stack an entry no later text could reduce.
    for (const char* earlier : {"+1,2", "+(1", "+1 2"}) {
        ASSERT_EQ(kalven_diagnose(e.handle, earlier, &d), KALVEN_NOT_A_FORMULA);
        // The overlong text is refused by the checks made on the request, before scanning and
        // parsing. A position or reason left by the earlier text would therefore show up here in
        // place of 242.
        ASSERT_EQ(kalven_diagnose(e.handle, long_text.c_str(), &d), KALVEN_NOT_A_FORMULA) << earlier;
        EXPECT_EQ(d.offset, 242) << earlier;
        EXPECT_STREQ(d.reason, "formula too long") << earlier;
    }
}

TEST(DiagnosisOfFormulas, FollowsTheNationalSettings) {
    Engine e;
    // The word struct is needed, because the function kalven_settings hides the type of the same
    // name.
    struct kalven_settings s;
    // Reading the current settings first keeps the other fields valid, so only the two separators
    // change.
    ASSERT_EQ(kalven_settings(e.handle, &s), KALVEN_OK);
    s.decimal = ',';
    s.list_separator = ';';
    ASSERT_EQ(kalven_set_settings(e.handle, &s), KALVEN_OK);
    kalven_diagnosis d;
    EXPECT_EQ(kalven_diagnose(e.handle, "+1,5", &d), KALVEN_OK);
    EXPECT_EQ(kalven_diagnose(e.handle, "+1.5", &d), KALVEN_NOT_A_FORMULA);
    // The number ends after "1", since '.' is no longer the decimal sign; the point at offset 2
    // then fits nothing.
    EXPECT_EQ(d.offset, 2);
    EXPECT_STREQ(d.reason, "unexpected character");
    // With the point demoted, the text does not even begin like a formula, so it is refused with
    // the general reason and not by the scanner.
    EXPECT_EQ(kalven_diagnose(e.handle, ".5", &d), KALVEN_NOT_A_FORMULA);
    EXPECT_STREQ(d.reason, "not a formula");
}

TEST(DiagnosisOfFormulas, InternalErrorDuringCompilation) {
    Engine e;
    kalven::testing::MessageCapture messages;
    const std::string deep = std::string(124, '(') + "1";
    kalven_diagnosis d{0xFFFF, nullptr};
    // An internal error is returned under its own number and not as a refused text. The offset is
    // still filled in, and the reason is the text that belongs to the number.
    EXPECT_EQ(kalven_diagnose(e.handle, deep.c_str(), &d), KALVEN_ERROR_OPERATOR_STACK_FULL);
    EXPECT_EQ(d.offset, 123);  // the 124th "(" makes the 125th entry
    EXPECT_STREQ(d.reason, kalven_result_text(KALVEN_ERROR_OPERATOR_STACK_FULL));
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(kalven_diagnose(e.handle, "+1+1", &d), KALVEN_OK);  // the instance goes on
}

TEST(DiagnosisOfFormulas, EveryReasonHasItsOwnText) {
    std::set<std::string> texts;
    // insert reports false in second when the text is already in the set, so two causes sharing a
    // wording fail here.
    for (const char* text : kalven::failure_texts) EXPECT_TRUE(texts.insert(text).second) << text;
}

}  // namespace
