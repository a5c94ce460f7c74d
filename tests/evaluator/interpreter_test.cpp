/*
 * Runs short hand-assembled bytecode programs through the interpreter and checks the error number,
 * the stack depth and the value on top. A Program appends codes to an instance's bytecode buffer,
 * and its run yields 0 or the number of the fatal error that stopped it. Tests that need a raw
 * buffer fill it themselves and call reset_stack before evaluate, which throws FatalError instead
 * of returning a number. The handler table tests run no bytecode: they compare the faithful and
 * the complete table entry by entry, and the last test then shows the same program giving
 * different results under the two modes.
 */
#include <gtest/gtest.h>

#include "base/functions.h"
#include "bytecode_program.h"
#include "evaluator/handler_table.h"

namespace kalven {
namespace {

using testing::fresh_instance;
using testing::MessageCapture;
using testing::Program;

TEST(Interpreter, EndCodeAloneLeavesTheStackEmpty) {
    Instance& in = fresh_instance();
    Program p(in);
    p.end();
    EXPECT_EQ(p.run(), 0);
    EXPECT_EQ(stack_depth(in), 0);
    EXPECT_EQ(in.evaluation.operand_pointer, in.bytecode);  // stays on the end code
}

TEST(Interpreter, AddsTwoNumbers) {
    Instance& in = fresh_instance();
    Program p(in);
    p.number(1).number(2).code(0x09).end();
    ASSERT_EQ(p.run(), 0);
    ASSERT_EQ(stack_depth(in), 1);
    EXPECT_EQ(top(in), testing::value_of(3));
}

struct IntegerCase {
    std::uint16_t operand;
    double value;
};

TEST(Interpreter, IntegerOperandIsSigned) {
    // The operand is 16 bits in two's complement: 0x8000 reads as -32768 and 0xFFFF as -1, where
    // an unsigned reading would give 32768 and 65535.
    constexpr IntegerCase cases[] = {{0x8000, -32768}, {0x7FFF, 32767}, {0, 0}, {0xFFFF, -1}, {1, 1}};
    for (const IntegerCase& c : cases) {
        Instance& in = fresh_instance();
        Program p(in);
        p.integer(c.operand).end();
        ASSERT_EQ(p.run(), 0);
        // Compares the packed bits, not the numeric values, so a negative zero for operand 0 would
        // fail although it equals 0 as a double.
        EXPECT_EQ(pack(top(in)), testing::bits_of(c.value)) << c.operand;
    }
}

TEST(Interpreter, StringOperandIsCopiedIntoTheStringArea) {
    Instance& in = fresh_instance();
    Program p(in);
    p.string("AB").end();
    ASSERT_EQ(p.run(), 0);
    ASSERT_TRUE(top(in).is_string());
    EXPECT_STREQ(string_text(in, top(in)), "AB");
    // The operand's text begins one byte after its code, at bytecode + 1; a different address
    // shows that the stack value does not point into the bytecode.
    EXPECT_NE(string_text(in, top(in)), reinterpret_cast<const char*>(in.bytecode + 1));
}

// One program and the formatted text of the single value it must leave. Integer operands stand low
// byte first, so 0x05, 7, 0 pushes 7.
struct ResultCase {
    const char* name;
    std::initializer_list<std::uint8_t> bytes;  // end code appended
    const char* result;
};

// Codes and their operand bytes as the interpreter reads them.
const ResultCase operand_cases[] = {
    {"cell reference", {0x01, 0x00, 0x80, 0x00, 0x80}, "NA"},
    {"range", {0x02, 0, 0, 0, 0, 1, 0, 1, 0}, "NA"},
    {"reserved 0x19", {0x19}, "ERR"},
    {"reserved 0x1E", {0x1E}, "ERR"},
    {"link marker not first", {0x04, 0x07}, "ERR"},
    {"parentheses and unary plus", {0x05, 7, 0, 0x04, 0x17}, "7"},
    {"@CHOOSE with three", {0x05, 1, 0, 0x05, 2, 0, 0x05, 3, 0, 0x30, 3}, "NA"},
    {"@CHOOSE with none", {0x30, 0}, "NA"},
    {"code 0x72 with two", {0x05, 1, 0, 0x05, 2, 0, 0x72, 2}, "NA"},
    {"@MID", {0x06, 'A', 0, 0x05, 1, 0, 0x05, 2, 0, 0x49}, "NA"},
    {"@REPLACE", {0x05, 1, 0, 0x05, 1, 0, 0x05, 1, 0, 0x05, 1, 0, 0x6A}, "NA"},
    {"@ISNA of NA", {0x1F, 0x31}, "NA"},
    {"@ISERR of a number", {0x05, 1, 0, 0x32}, "NA"},
    {"@NOW", {0x37}, "NA"},
    {"@TRUE", {0x34}, "1"},
    {"@FALSE", {0x33}, "0"},
    {"@ERR", {0x20}, "ERR"},
    {"@PI", {0x26}, "3.1415926536"},
};

TEST(Interpreter, OperandsConstantsAndPlaceholders) {
    for (const ResultCase& c : operand_cases) {
        Instance& in = fresh_instance();
        Program p(in);
        p.codes(c.bytes).end();
        ASSERT_EQ(p.run(), 0) << c.name;
        EXPECT_EQ(stack_depth(in), 1) << c.name;
        EXPECT_EQ(Program::format_top(in), c.result) << c.name;
    }
}

// A placeholder removes exactly its own arguments: a value below them stays.
TEST(Interpreter, PlaceholdersRemoveExactlyTheirCounts) {
    // The count is the number of values the code must take off the stack before it pushes its NA.
    struct Case {
        std::uint8_t code;
        int arguments;
    };
    constexpr Case cases[] = {{0x6A, 4}, {0x36, 3}, {0x40, 3}, {0x55, 3}, {0x5B, 3}, {0x61, 3},
                              {0x62, 3}, {0x48, 2}, {0x56, 2}, {0x59, 2}, {0x6C, 2}, {0x71, 2},
                              {0x31, 1}, {0x4F, 1}, {0x63, 1}, {0x70, 1}, {0x73, 1}};
    for (const Case& c : cases) {
        Instance& in = fresh_instance();
        Program p(in);
        // The marker below the arguments: a code that took one value too many would remove the 99,
        // and one that took too few would leave a depth above 2.
        p.integer(99);
        for (int i = 0; i < c.arguments; ++i) p.integer(static_cast<std::uint16_t>(i));
        p.code(c.code).end();
        ASSERT_EQ(p.run(), 0) << int{c.code};
        ASSERT_EQ(stack_depth(in), 2) << int{c.code};
        EXPECT_TRUE(top(in).is_na());
        EXPECT_EQ(second(in), testing::value_of(99));
    }
}

TEST(Interpreter, UndefinedCodesRaiseError21) {
    constexpr std::uint8_t codes[] = {0x7A, 0x80, 0x9B, 0x9C, 0xB0, 0xCD, 0xCE, 0xFF};
    for (std::uint8_t code : codes) {
        Instance& in = fresh_instance();
        MessageCapture capture;
        Program p(in);
        // The codes after the undefined one would run through to a normal end with 0 if it were
        // merely skipped, so the 21 shows that the run stops there.
        p.integer(1).code(code).integer(2).end();
        EXPECT_EQ(p.run(), 21) << int{code};
        EXPECT_EQ(capture.count, 1);
    }
}

TEST(Interpreter, SixtyOneOperandsFitAndTheSixtySecondIsError15) {
    for (int operands : {61, 62}) {
        Instance& in = fresh_instance();
        MessageCapture capture;
        Program p(in);
        // The operands are all pushed before the first addition, so the stack reaches its full
        // depth here: 61 values fit, and the 62nd push fails before an addition can make room.
        for (int i = 0; i < operands; ++i) p.integer(static_cast<std::uint16_t>(i));
        for (int i = 1; i < operands; ++i) p.code(0x09);
        p.end();
        EXPECT_EQ(p.run(), operands == 61 ? 0 : 15);
        EXPECT_LE(in.evaluation.stack_top, stack_capacity - 1);
        if (operands == 61) {
            // The operands are 0 to 60, and 60 * 61 / 2 = 1830.
            EXPECT_EQ(Program::format_top(in), "1830");
        }
    }
}

TEST(Interpreter, LinkFormulaIsNA) {
    Instance& in = fresh_instance();
    Program p(in);
    // Here 0x07 is the first code, which makes the whole formula NA; the same code later in a
    // program gives ERR, as in operand_cases.
    p.codes({0x07, 1, 0, 0, 0, 1, 0x00, 0x80, 0x00, 0x80}).end();
    EXPECT_EQ(p.result(), "NA");
}

// Bytecode the compiler never writes: more operands taken than pushed, or
// running past the end of the bytecode buffer. Both stop the request.
TEST(Interpreter, MalformedBytecodeRaisesError21) {
    {
        Instance& in = fresh_instance();
        MessageCapture capture;
        Program p(in);
        p.code(0x09).end();
        EXPECT_EQ(p.run(), 21);
    }
    {
        Instance& in = fresh_instance();
        MessageCapture capture;
        Program p(in);
        // The count byte claims two arguments while the stack holds one.
        p.integer(1).counted(0x30, 2).end();
        EXPECT_EQ(p.run(), 21);
    }
    {
        Instance& in = fresh_instance();
        MessageCapture capture;
        Program p(in);
        p.integer(1).counted(0x50, 5).end();
        EXPECT_EQ(p.run(), 21);
    }
    {
        Instance& in = fresh_instance();
        MessageCapture capture;
        // 0x04 takes no operand bytes, so the run steps through the buffer one code at a time
        // until it reaches the end.
        std::memset(in.bytecode, 0x04, sizeof in.bytecode);  // no end code
        reset_stack(in);
        EXPECT_THROW(evaluate(in, in.bytecode, 0, 0), FatalError);
    }
    {
        Instance& in = fresh_instance();
        MessageCapture capture;
        std::memset(in.bytecode, 'A', sizeof in.bytecode);
        in.bytecode[0] = 0x06;  // a string without its terminator
        reset_stack(in);
        EXPECT_THROW(evaluate(in, in.bytecode, 0, 0), FatalError);
        // The text has no terminator before the buffer's end, and the run must fail before
        // anything is pushed.
        EXPECT_EQ(stack_depth(in), 0);
    }
}

// A number operand holds a double; a packed string reference there would
// name text anywhere, so it is taken as ERR.
TEST(Interpreter, NumberOperandNeverRefersToText) {
    Instance& in = fresh_instance();
    reset_stack(in);
    push_string(in, "abc");
    // Takes the handle of a real string, so the references built below name the string area that
    // is in use and differ only in their offset, one at its start and one far into it.
    const std::uint16_t area = string_reference(top(in)).handle;
    for (std::uint16_t offset : {std::uint16_t{0}, std::uint16_t{0xFFF0}}) {
        // The exponent bits are all ones, the offset sits in bits 16 to 31 and the handle in the
        // low 16 bits.
        const std::uint64_t reference = 0x7FF0'0000'0000'0000ULL | std::uint64_t{offset} << 16 | area;
        Program p(in);
        p.code(0x00);
        // The double's eight bytes go in low byte first.
        for (int i = 0; i < 8; ++i) p.code(static_cast<std::uint8_t>(reference >> (8 * i)));
        p.end();
        ASSERT_EQ(p.run(), 0);
        EXPECT_TRUE(top(in).is_err());
    }
}

TEST(Interpreter, RecordsTheCurrentCell) {
    Instance& in = fresh_instance();
    in.bytecode[0] = 0x03;
    reset_stack(in);
    // Column and row differ, so exchanging the two arguments would show.
    evaluate(in, in.bytecode, 5, 9);
    EXPECT_EQ(in.evaluation.current_column, 5);
    EXPECT_EQ(in.evaluation.current_row, 9);
}

TEST(HandlerTable, EveryEntryHasAHandler) {
    for (int code = 0; code < handler_count; ++code) {
        EXPECT_NE(handler_entry(static_cast<std::uint8_t>(code)).handler, nullptr) << code;
    }
}

// The complete mode's table is the faithful one but for the entries of the
// functions the faithful mode does not compute, each of which takes the
// operands of its row.
TEST(HandlerTable, TheModesDifferOnlyWhereTheFaithfulModeYieldsNa) {
    const HandlerEntry* faithful = handler_table_of(Functions::faithful);
    const HandlerEntry* complete = handler_table_of(Functions::complete);
    EXPECT_EQ(faithful, &handler_entry(0));
    int differing = 0;
    for (int code = 0; code < handler_count; ++code) {
        SCOPED_TRACE(code);
        // fn::app is left out because its handler is the same in both tables, although the
        // faithful mode does not compute it either.
        const bool placeholder = code >= opcode::first_function &&
                                 !function_of(static_cast<std::uint8_t>(code)).computed_in(Functions::faithful) &&
                                 code != fn::app;
        EXPECT_EQ(faithful[code].handler != complete[code].handler, placeholder);
        EXPECT_EQ(faithful[code].operands, complete[code].operands);
        differing += placeholder ? 1 : 0;
    }
    // A fixed count, so moving a function into or out of the faithful mode must be matched here
    // even though the loop above adapts by itself.
    EXPECT_EQ(differing, 52);
    EXPECT_EQ(complete[fn::app].handler, faithful[fn::app].handler);  // stays NA
    EXPECT_EQ(complete[fn::na].handler, faithful[fn::na].handler);
}

// The interpreter takes the table of the instance's mode for the whole run.
TEST(Interpreter, RunsTheHandlersOfTheInstancesMode) {
    for (const Functions mode : {Functions::faithful, Functions::complete}) {
        Instance& in = fresh_instance();
        // The mode has to be set before the run, which picks its table from it.
        in.evaluation.function_mode = mode;
        Program p(in);
        // The second code is the count byte of fn::choose; it has the value of the end code 0x03
        // but is read as an operand. The first argument, 1, selects counting from zero among 2 and
        // 3, so the complete mode yields 3.
        p.integer(1).integer(2).integer(3).code(fn::choose).code(3).end();
        ASSERT_EQ(p.run(), 0);
        ASSERT_EQ(stack_depth(in), 1);
        EXPECT_EQ(top(in), mode == Functions::complete ? testing::value_of(3) : constants::na);
    }
}

}  // namespace
}  // namespace kalven
