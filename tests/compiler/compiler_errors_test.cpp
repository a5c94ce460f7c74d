// The fatal errors of the compiler: operator stack full (4), bytecode buffer
// full (1), and the link file name errors (13, 40), with their messages.
#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "compiler/emitter.h"
#include "compiler_support.h"
#include "support.h"

namespace kalven::testing {
namespace {

std::uint16_t error_of(Instance& in, const std::string& text) {
    MessageCapture quiet;
    try {
        compiled(in, text.c_str());
    } catch (const FatalError& e) {
        return e.number;
    }
    return 0;
}

TEST(CompilerErrors, OperatorStackHoldsOneHundredAndTwentyFourEntries) {
    Instance& in = compiler_instance();
    // The bottom mark and 124 parentheses make 125 entries.
    EXPECT_EQ(error_of(in, std::string(124, '(') + "1"), error::operator_stack_full);
    EXPECT_EQ(in.compiler.operator_count, 0);  // emptied by the fatal error
    // 122 parentheses and the end mark fit; the text then fails to close.
    EXPECT_EQ(error_of(in, std::string(122, '(')), 0);
    EXPECT_EQ(compiled(in, std::string(122, '(').c_str()), "fails");
    // Operand marks count as well.
    EXPECT_EQ(error_of(in, std::string(123, '(') + "1"), error::operator_stack_full);
}

TEST(CompilerErrors, DeepNestingThatFitsCompiles) {
    Instance& in = compiler_instance();
    const std::string text = std::string(100, '(') + "1" + std::string(100, ')');
    std::string expected = "05 01 00";
    for (int i = 0; i < 100; ++i) expected += " 04";
    EXPECT_EQ(compiled(in, text.c_str()), expected + " 03");
}

TEST(CompilerErrors, EmitterStopsAtTheEndOfTheBytecodeBuffer) {
    Instance& in = compiler_instance();
    MessageCapture quiet;
    in.compiler.write_position = bytecode_buffer_size - 1;
    emit_byte(in, 0xAB);
    EXPECT_EQ(in.bytecode[bytecode_buffer_size - 1], 0xAB);
    try {
        emit_byte(in, 0xCD);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.number, error::bytecode_full);
    }
    EXPECT_EQ(in.compiler.write_position, bytecode_buffer_size);

    // A word is written byte by byte: its first byte still fits.
    in.compiler.write_position = bytecode_buffer_size - 1;
    try {
        emit_word(in, 0x1234);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.number, error::bytecode_full);
    }
    EXPECT_EQ(in.bytecode[bytecode_buffer_size - 1], 0x34);
}

// --- through the request, with the message the user sees ---------------------

struct MessageCase {
    std::string formula;
    const char* result;
    const char* number_text;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.formula.substr(0, 20); }

class CompilerErrorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CompilerErrorMessage, ReturnsTheNumberAndShowsIt) {
    const MessageCase& c = GetParam();
    Engine engine;
    ASSERT_EQ(engine.created, 0);
    MessageCapture capture;
    EXPECT_EQ(engine.calc(c.formula), c.result);
    EXPECT_EQ(capture.count, 1);
    EXPECT_EQ(capture.text, std::string(fatal_message_fixed_part) + c.number_text);
    EXPECT_EQ(capture.caption, "Vireo Spreadsheet Cell Engine");
    // The instance goes on working: the next request compiles and gives a
    // result text.
    EXPECT_NE(engine.calc("+2*(3+4)").front(), '#');
    EXPECT_EQ(capture.count, 1);
}

const MessageCase message_cases[] = {
    {"(" + std::string(123, '('), "#4", "4."},
    {"+<<1:BUDGET>>A1", "#13", "13."},
    {"+<<" + std::string(126, 'N') + ">>A1", "#40", "40."},
};

INSTANTIATE_TEST_SUITE_P(Requests, CompilerErrorMessage, ::testing::ValuesIn(message_cases));

TEST(CompilerErrorMessage, LinkWithoutErrorReturnsNotAFormulaSilently) {
    Engine engine;
    MessageCapture capture;
    EXPECT_EQ(engine.calc("+<<BUDGET>>A1"), "#19");
    EXPECT_EQ(capture.count, 0);
}

}  // namespace
}  // namespace kalven::testing
