// The row program's own parts: a field's number read as its definition
// reads it, and which formulas it takes (the others go through the
// interpreter record by record).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "evaluator/cells.h"
#include "evaluator/row_program.h"
#include "support.h"

namespace {

using kalven::StackValue;

TEST(RowProgram, FieldValueIsTheReadersNumber) {
    const auto check = [](std::uint64_t bits) {
        const double d = std::bit_cast<double>(bits);
        const StackValue definition = kalven::unpack(kalven::packed_cell_number(d));
        ASSERT_TRUE(kalven::field_value(d) == definition) << std::hex << bits;
    };
    // Every exponent with both signs and fractions at their ends.
    for (std::uint64_t exponent = 0; exponent <= 0x7FF; ++exponent) {
        for (std::uint64_t sign : {0ULL, 1ULL}) {
            for (std::uint64_t fraction : {0ULL, 1ULL, 0x8'0000'0000'0000ULL, 0xF'FFFF'FFFF'FFFFULL}) {
                check(sign << 63 | exponent << 52 | fraction);
            }
        }
    }
    std::mt19937_64 random(27);
    for (int i = 0; i < 1'000'000; ++i) check(random());
}

// The row program takes numbers, NA and ERR, every operator but "&" and the
// functions computed alike in both function modes; ranges up to 32 cells.
TEST(RowProgram, TakesWhatItComputesExactly) {
    kalven::testing::Engine engine;
    const auto usable = [&engine](const std::string& text) {
        std::uint8_t bytes[KALVEN_BYTECODE_SIZE];
        std::size_t length = 0;
        EXPECT_EQ(kalven_bytecode(engine.handle, text.c_str(), bytes, sizeof bytes, &length), KALVEN_OK) << text;
        return kalven::RowProgram::of(bytes, length, 0, 0).usable();
    };
    // 1+(1+(...1)...), each "1+(" a value more on the stack.
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "1+(";
        return text + "1" + std::string(static_cast<std::size_t>(levels), ')');
    };
    // A list's arguments all wait on the stack.
    const auto listed = [](int arguments) {
        std::string text = "@SUM(A1";
        for (int i = 1; i < arguments; ++i) text += ",1";
        return text + ")";
    };
    struct Case {
        std::string text;
        bool usable;
    } const cases[] = {
        {"+A1*B1+C1", true},
        {"@SUM(A1..C1)+@AVG(A1,B2..C3)-@VAR(A1..A4)*@STD(B1..B2)", true},
        {"@IF(A1>B1#AND##NOT#C1,@ROUND(A1,2),@MOD(B1,3))^2", true},
        {"@PMT(A1,B1,C1)+@SYD(A1,B1,C1,D1)+@SQRT(@ABS(-A1))", true},
        {"@NA+@ERR+@PI+@TRUE-@FALSE+1.5E99", true},
        {"@SUM(A1..A32)", true},
        {"@SUM(A1..A33)", false},  // a range of more cells than slots it may take
        {"@SUM(A1..IV8192)", false},
        {"+A1&\"s\"", false},  // strings
        {"@IF(A1,\"yes\",1)", false},
        {"@RAND*A1", false},   // the instance's sequence, in order
        {"@ISNA(A1)", false},  // computed by the complete mode only
        {"@CHOOSE(1,A1,B1)", false},
        {"@TODAY", false},
        {"@COUNT(A1..B1)", true},
        {nested(40), true},
        {listed(48), true},
        {listed(49), false},  // a stack deeper than the row program keeps
    };
    for (const Case& c : cases) EXPECT_EQ(usable(c.text), c.usable) << c.text;
}

}  // namespace
