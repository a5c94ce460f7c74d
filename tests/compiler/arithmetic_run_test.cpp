// The compiler with its arithmetic runs against every token through the
// scanner and the parser (tests/differential.h), on formulas that fill the
// operator stack or come near it, and on texts that fail at every kind of
// place under several list separators, and on the benchmark corpus; the row
// compilation of fast_path_checks.h takes generated formulas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler_support.h"
#include "differential.h"
#include "support.h"

namespace kalven {
namespace {

// An empty string from check_compilation means that both loops agree. The copy takes the
// terminator along and has no bound of its own, so text.size() + 1 must fit the work buffer.
void expect_same(Instance& in, const std::string& text) {
    std::memcpy(in.work_buffer, text.c_str(), text.size() + 1);
    // ASSERT_EQ returns from this helper alone, so a caller with a long loop has to ask
    // HasFailure() itself.
    ASSERT_EQ(differential::check_compilation(in), "") << text;
}

// The formulas the benchmarks time, as the request hands them over (the
// leading "+" taken off), upper-cased as the request does.
TEST(ArithmeticRun, CorpusLines) {
    testing::MessageCapture quiet;
    Instance& in = testing::compiler_instance();
    const std::vector<std::string> formulas = testing::corpus_formulas(KALVEN_BENCH_CORPUS);
    ASSERT_GT(formulas.size(), 40u);
    for (std::string text : formulas) {
        if (text[0] == '+') text.erase(0, 1);
        for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        expect_same(in, text);
    }
}

TEST(ArithmeticRun, FullStacksAndBuffers) {
    testing::MessageCapture quiet;
    Instance& in = testing::compiler_instance();
    // 124 entries fill the operator stack.
    std::string nested(130, '(');
    expect_same(in, nested + "1");
    std::string signs;
    // A sign is written after its operand, so all 120 wait on the stack together, just below its
    // limit.
    for (int i = 0; i < 120; ++i) signs += "-";
    expect_same(in, signs + "1");
    std::string powers;
    // Powers group from the left, so each ^ can leave the stack when the next arrives: this text
    // is long without being deep.
    for (int i = 0; i < 70; ++i) powers += "2^";
    expect_same(in, powers + "2");
    std::string sums = "1";
    for (int i = 0; i < 119; ++i) sums += "+1";
    expect_same(in, sums);
    std::string constants = "1.5";
    // Each 1.5 takes nine bytes of bytecode against three for a small whole number: 60 constants,
    // 59 operators and the end make 600 bytes from 239 characters.
    for (int i = 0; i < 59; ++i) constants += "*1.5";
    expect_same(in, constants);
}

TEST(ArithmeticRun, FailuresAtEveryKindOfPlace) {
    testing::MessageCapture quiet;
    for (const char* text : {"1+",
                             "(1+2",
                             "1+2)",
                             ")",
                             "1)+2",
                             "((1)",
                             "1(2)",
                             "1 2",
                             "1+*2",
                             "*1",
                             "1^^2",
                             "(1,2)",
                             "@SUM(1,2)+(3)",
                             "@SUM((1),(2+3))",
                             "-(-(-1))",
                             "1+-2*--3",
                             "(A1)+1",
                             "(A1..B2)",
                             "@SUM(A1..B2,(3))",
                             "1.5.5",
                             "1E5+2",
                             "2%+1",
                             "+",
                             "-",
                             "(",
                             "1=2+3",
                             "1&2",
                             "#NOT#1+2",
                             "1+\"A\"",
                             "@PI+(1)",
                             "(1+2)*(3-4)/5^6",
                             "@SQRT(1,2)",
                             "@IF(1,2)",
                             "@SUM(A1..B2)",
                             "@SQRT(A1..B2)",
                             "@COLS(A1)",
                             "@SUM(1;2)",
                             "@SUM(1,,2)",
                             "@SUM()",
                             "@PI(1)",
                             "@TODAY+1",
                             "@SUMX(1)",
                             "@SUM(1,2",
                             "1,2",
                             "@IF(1>2,3,4)",
                             "@MOD(7,3)*2",
                             "@SUM(@SUM(1,2),@MAX(3,4))",
                             "@SUM(1+2,3*4)-@AVG(5,6)",
                             "@SQRT(-1)+@@(A1)",
                             "@"}) {
        // Apart from ',' and ';' the separators collide with the decimal point, a digit, a quote,
        // '@', an operator, a bracket and the terminator. Some of the texts do compile; agreement
        // is what counts, not failure.
        for (const char separator : {',', ';', '.', '1', '"', '@', '+', ')', '\0'}) {
            Instance& with = testing::compiler_instance('.', separator);
            expect_same(with, text);
        }
    }
}

}  // namespace
}  // namespace kalven
