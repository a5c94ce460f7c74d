// Prepared formulas through the C++ wrapper: kalven::Formula,
// Engine::compile, run and run_rows.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kalven/kalven.hpp"

namespace {

// A Formula can be moved but not copied, so a compiled formula passes from one object to another
// and is not shared between two.
static_assert(std::is_nothrow_move_constructible_v<kalven::Formula> && !std::is_copy_constructible_v<kalven::Formula>);
static_assert(!std::is_constructible_v<kalven::Column, std::uint16_t, std::vector<double>&&>,
              "a column over a temporary vector would dangle");

TEST(PreparedFormulaCpp, CompileThrowsWhereTheTextStopsBeingAFormula) {
    const kalven::Engine engine;
    // Caught by hand instead of with EXPECT_THROW, because the offset and the reason are checked
    // too.
    try {
        engine.compile("+1+*2");
        FAIL() << "no exception";
    } catch (const kalven::CompileError& e) {
        // Offsets count from 0: the characters of +1+ are 0 to 2, and the asterisk at 3 stands
        // where an operand should.
        EXPECT_EQ(e.offset(), 3u);
        EXPECT_EQ(e.reason(), "operand expected");
    }
    // The text is good here but row 9000 is off the sheet, which ends at 8192.
    EXPECT_THROW(engine.compile_at("+1", {0, 9000}), kalven::EngineError);
    // The length 5 keeps the null inside the string. Cut off at the null the text would be +1, a
    // good formula, so the wrapper must not drop the rest silently.
    EXPECT_THROW(engine.compile(std::string("+1\0+2", 5)), kalven::CompileError);
    const kalven::Formula f = engine.compile_at("@SUM(A1..B2)*$C$3", {1, 2});
    ASSERT_TRUE(f);
    // Columns count from 0 and rows from 1, so {1, 2} is B2.
    EXPECT_EQ(f.compile_cell().column, 1);
    EXPECT_EQ(f.compile_cell().row, 2);
    EXPECT_FALSE(f.calls_random());
    EXPECT_EQ(engine.compile("+A1").bytecode(), engine.bytecode("+A1"));
    const std::vector<kalven::Reference> refs = f.references();
    ASSERT_EQ(refs.size(), 2u);
    // Compiled at B2, the relative range still comes back as the cells written in the text, not as
    // distances.
    EXPECT_EQ(kalven::cell_name(refs[0].first) + ".." + kalven::cell_name(refs[0].last), "A1..B2");
    EXPECT_FALSE(refs[0].is_cell());
    EXPECT_TRUE(refs[1].is_cell() && refs[1].first_column_absolute && refs[1].last_row_absolute);
    EXPECT_FALSE(kalven::Formula());
}

TEST(PreparedFormulaCpp, RunMovesTheFormulaToTheCell) {
    kalven::Engine engine;
    kalven::CellMap cells{{"A5", 3}, {"B5", 4}, {"C1", 100}};
    engine.set_cells(cells);
    const kalven::Formula f = engine.compile("+A1*B1+$C$1");
    const kalven::Value v = engine.run(f, {0, 5});
    // Compiled at A1 and run at A5, A1 and B1 become A5 and B5 while $C$1 stays: 3 * 4 + 100 =
    // 112.
    EXPECT_EQ(v.text, "112");
    EXPECT_EQ(v.number, 112);
    // Column 256 is one past the last, 255.
    EXPECT_THROW(engine.run(f, {256, 1}), kalven::EngineError);
    EXPECT_THROW(engine.run(kalven::Formula(), {0, 1}), kalven::EngineError);
    // What the cell function throws comes out of run.
    engine.set_cells([](std::uint16_t, std::uint16_t) -> kalven::Cell { throw std::runtime_error("no sheet"); });
    EXPECT_THROW(engine.run(f, {0, 1}), std::runtime_error);
}

TEST(PreparedFormulaCpp, RunRowsOverVectors) {
    const kalven::Engine engine;
    const kalven::Formula f = engine.compile("@IF(A1>0,A1*B1,\"none\")");
    const std::vector<double> a{2, -1, 4}, b{10, 20, 0.5};
    const kalven::Rows rows = engine.run_rows(f, {{0, a}, {1, b}});
    // Record 1 has -1 in A and gives a string, so its place in numbers holds 0 and its text is
    // found in strings under the record's index.
    EXPECT_EQ(rows.numbers, (std::vector<double>{20, 0, 2}));
    EXPECT_EQ(rows.kind(0), kalven::Kind::number);
    EXPECT_EQ(rows.kind(1), kalven::Kind::string);
    EXPECT_EQ(rows.strings, (std::vector<std::pair<std::size_t, std::string>>{{1, "NONE"}}));
    // Columns of other lengths are refused; a count of records may be
    // given, for a formula that binds no column too.
    const std::vector<double> shorter{1};
    EXPECT_THROW(engine.run_rows(f, {{0, a}, {1, shorter}}), std::invalid_argument);
    EXPECT_THROW(engine.run_rows(f, {{0, a}}, 4), std::invalid_argument);
    // No column gives a length here, so the count of 2 decides; without columns or count, as in
    // the next check, there are no records.
    EXPECT_EQ(engine.run_rows(engine.compile("2*3"), {}, 2).numbers, (std::vector<double>{6, 6}));
    EXPECT_EQ(engine.run_rows(f, {}).size(), 0u);
    // Into the caller's arrays; kinds of cells beside the numbers.
    const std::vector<std::uint8_t> kinds{KALVEN_CELL_NUMBER, KALVEN_CELL_NA, KALVEN_CELL_EMPTY};
    double numbers[3];
    std::uint8_t out[3];
    // The kinds outrank the numbers beside them: record 1 is NA in spite of its -1, and record 2
    // is empty in spite of its 4.
    engine.run_rows(f, {{0, a.data(), 3, kinds.data()}, {1, b}}, 3, numbers, out);
    EXPECT_EQ(out[0], KALVEN_NUMBER);
    EXPECT_EQ(out[1], KALVEN_NA);
    EXPECT_EQ(out[2], KALVEN_STRING);                                         // an empty A1 is 0: not above 0
    EXPECT_THROW(engine.run_rows(f, {{0, a}, {0, b}}), kalven::EngineError);  // A bound twice
}

// The columns' texts and the string results are UTF-8, converted to and
// from the code page as the wrapper's other texts are.
TEST(PreparedFormulaCpp, TextsAreUtf8) {
    const kalven::Engine engine;
    const kalven::Formula f = engine.compile("+A1&\"ü\"");
    const std::vector<double> numbers{0, 0, 0};
    const std::vector<std::uint8_t> kinds{KALVEN_CELL_STRING, KALVEN_CELL_STRING, KALVEN_CELL_NUMBER};
    // Only records of the string kind need a text; the third is a number and has null.
    const std::vector<const char*> texts{"Ú", "plain", nullptr};
    const kalven::Rows rows = engine.run_rows(f, {{0, numbers.data(), 3, kinds.data(), texts.data()}});
    // The formula's own ü is capitalized when compiled, while the field's "plain" stays in lower
    // case.
    EXPECT_EQ(rows.strings, (std::vector<std::pair<std::size_t, std::string>>{{0, "ÚÜ"}, {1, "plainÜ"}}));
    // Joining a number to a string with & gives ERR, not a text.
    EXPECT_EQ(rows.kind(2), kalven::Kind::err);
    const std::vector<const char*> unwritable{"€uro", "x", nullptr};
    // The euro sign cannot be converted to the code page: in a column's text that is an
    // EncodingError, in a formula's text a CompileError.
    EXPECT_THROW(engine.run_rows(f, {{0, numbers.data(), 3, kinds.data(), unwritable.data()}}), kalven::EncodingError);
    EXPECT_THROW(engine.compile("+\"€\""), kalven::CompileError);
}

}  // namespace
