// The host's cells: cell and range references read their values through the
// instance's cell reader (kalven_set_cell_reader).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/request.h"
#include "evaluator/cells.h"
#include "evaluator/numeric_operations.h"
#include "support.h"

namespace {

using kalven::testing::bits_of;
using kalven::testing::Engine;

// A sheet of cells keyed by (column, row), rows from 1, and the reader over
// it, which records every cell it is asked for.
struct Sheet {
    struct Cell {
        kalven_cell_kind kind;
        double number;
        std::string text;
    };
    std::map<std::pair<std::uint16_t, std::uint16_t>, Cell> cells;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> reads;

    // "A1" style: one letter, then the row.
    static std::pair<std::uint16_t, std::uint16_t> at(const char* name) {
        return {static_cast<std::uint16_t>(name[0] - 'A'), static_cast<std::uint16_t>(std::stoi(name + 1))};
    }
    void number(const char* name, double d) { cells[at(name)] = Cell{KALVEN_CELL_NUMBER, d, {}}; }
    void text(const char* name, std::string s) { cells[at(name)] = Cell{KALVEN_CELL_STRING, 0, std::move(s)}; }
    void na(const char* name) { cells[at(name)] = Cell{KALVEN_CELL_NA, 0, {}}; }
    void err(const char* name) { cells[at(name)] = Cell{KALVEN_CELL_ERR, 0, {}}; }

    static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
        auto* sheet = static_cast<Sheet*>(context);
        EXPECT_EQ(out->kind, KALVEN_CELL_EMPTY);
        EXPECT_EQ(out->text, nullptr);
        sheet->reads.emplace_back(column, row);
        const auto it = sheet->cells.find({column, row});
        if (it == sheet->cells.end()) return;
        out->kind = it->second.kind;
        out->number = it->second.number;
        out->text = it->second.kind == KALVEN_CELL_STRING ? it->second.text.c_str() : nullptr;
    }
};

struct Result {
    std::uint16_t code;
    kalven_value value;
};

Result evaluate(std::uint16_t handle, const std::string& formula) {
    Result r{};
    r.code = kalven_evaluate(handle, formula.c_str(), &r.value);
    return r;
}

// A small sheet with a cell of every kind:
//      A        B      C
//  1   1        10     "abc"
//  2   2.5             0.1
//  3   "text"   -4     NA
//  4   NA       1E15
//  5   ERR      0.001  7
//  6   (empty)
//  7   -3
Sheet small_sheet() {
    Sheet s;
    s.number("A1", 1);
    s.number("A2", 2.5);
    s.text("A3", "text");
    s.na("A4");
    s.err("A5");
    s.number("A7", -3);
    s.number("B1", 10);
    s.number("B3", -4);
    s.number("B4", 1e15);
    s.number("B5", 0.001);
    s.text("C1", "abc");
    s.number("C2", 0.1);
    s.na("C3");
    s.number("C5", 7);
    return s;
}

class Cells : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(engine.created, KALVEN_OK);
        ASSERT_EQ(kalven_set_cell_reader(engine.handle, Sheet::read, &sheet), KALVEN_OK);
    }
    Engine engine;
    Sheet sheet = small_sheet();
};

// Each formula gives exactly what the second, with the cells' values
// written out as its arguments in walk order (empty cells left out), gives:
// the kind, the number's bits and the text.
TEST_F(Cells, ReferencesGiveWhatTheirValuesWrittenOutGive) {
    const std::pair<const char*, const char*> cases[] = {
        {"+A1", "1"},
        {"+A2*2", "2.5*2"},
        {"+$A$2*2", "2.5*2"},
        {"+A6", "0"},
        {"+A6+1", "0+1"},
        {"+A4", "@NA"},
        {"+A5", "@ERR"},
        {"+A1+A4", "1+@NA"},
        {"+A4+A5", "@NA+@ERR"},
        {"@SUM(A1..A2)", "@SUM(1,2.5)"},
        {"@SUM(A2..A1)", "@SUM(1,2.5)"},
        {"@SUM(A1..A3)", "@SUM(1,2.5,\"text\")"},
        {"@SUM(A1..A4)", "@SUM(1,2.5,\"text\",@NA)"},
        {"@SUM(A1..A5)", "@SUM(1,2.5,\"text\",@NA,@ERR)"},
        {"@SUM(A5..A4)", "@SUM(@NA,@ERR)"},
        {"@SUM(A6..A7)", "@SUM(-3)"},
        {"@SUM(B5..B1)", "@SUM(10,-4,1E15,0.001)"},
        {"@SUM(B1..C2)", "@SUM(10,\"abc\",0.1)"},
        {"@SUM(C1..B2)", "@SUM(10,\"abc\",0.1)"},
        {"@SUM(B2..C1)", "@SUM(10,\"abc\",0.1)"},
        {"@SUM(A6..A6)", "@SUM(0)"},  // one cell is a cell reference: an empty one is 0
        {"@SUM(D1..E9)", "0"},        // only empty cells: no argument
        {"@SUM(A1,B1..B5,5)", "@SUM(1,10,-4,1E15,0.001,5)"},
        {"@SUM(B1..B5,B1..B5)", "@SUM(10,-4,1E15,0.001,10,-4,1E15,0.001)"},
        {"@SUM(B1..B5)*2+@SUM(C5..C2)", "@SUM(10,-4,1E15,0.001)*2+@SUM(0.1,@NA,7)"},
        {"@AVG(A1..A3)", "@AVG(1,2.5,\"text\")"},
        {"@AVG(B1..B5)", "@AVG(10,-4,1E15,0.001)"},
        {"@AVG(D1..D9)", "0/0"},
        {"@COUNT(A1..A7)", "@COUNT(1,2.5,\"text\",@NA,@ERR,-3)"},
        {"@COUNT(A6)", "@COUNT(0)"},
        {"@COUNT(D1..D9)", "0"},
        {"@COUNT(A1..C7)", "14"},
        {"@MIN(A1..A3)", "@MIN(1,2.5,\"text\")"},
        {"@MIN(B1..B5)", "@MIN(10,-4,1E15,0.001)"},
        {"@MIN(A1..A4)", "@NA"},
        {"@MAX(B5..B1)", "@MAX(10,-4,1E15,0.001)"},
        {"@MAX(A1..A7)", "@ERR"},
        {"@VAR(B1..B5)", "@VAR(10,-4,1E15,0.001)"},
        {"@VAR(A1..A3)", "@VAR(1,2.5,\"text\")"},
        {"@STD(B1..C5)", "@STD(10,-4,1E15,0.001,\"abc\",0.1,@NA,7)"},
        {"@STD(A1..A2)", "@STD(1,2.5)"},
        {"@SUM(A1..A2,@SUM(B1..B5))", "@SUM(1,2.5,@SUM(10,-4,1E15,0.001))"},
        {"@IF(A1,B1,C2)", "@IF(1,10,0.1)"},
        {"@IF(A6,1,2)", "@IF(0,1,2)"},
        {"@ROUND(A2,0)+@SQRT(B1)", "@ROUND(2.5,0)+@SQRT(10)"},
        {"+A1<B1", "1<10"},
        {"+A3=A3", "+\"text\"=\"text\""},
        {"+C1<A3", "+\"abc\"<\"text\""},
        // The functions that need more of a worksheet than its values.
        {"@VLOOKUP(1,A1..B5,1)", "@NA"},
        {"@HLOOKUP(1,A1..B5,1)", "@NA"},
        {"@INDEX(A1..B5,0,0)", "@NA"},
        {"@COLS(A1..B5)", "@NA"},
        {"@ROWS(A1..B5)", "@NA"},
        {"@DSUM(A1..B5,0,A1..A2)", "@NA"},
        {"@CELL(\"type\",A1..A1)", "@NA"},
        {"@S(A1..A2)", "@NA"},
        {"@N(A1..A2)", "@NA"},
        {"@NPV(0.1,B1..B5)", "@NA"},
        {"@ISNA(A4)", "@NA"},
    };
    for (const auto& [formula, written_out] : cases) {
        const Result got = evaluate(engine.handle, formula);
        const Result want = evaluate(engine.handle, written_out);
        ASSERT_EQ(got.code, KALVEN_OK) << formula;
        ASSERT_EQ(want.code, KALVEN_OK) << written_out;
        EXPECT_EQ(got.value.kind, want.value.kind) << formula;
        EXPECT_EQ(bits_of(got.value.number), bits_of(want.value.number)) << formula;
        EXPECT_STREQ(got.value.text, want.value.text) << formula;
    }
}

TEST_F(Cells, StringCellsKeepTheirText) {
    const std::pair<const char*, const char*> cases[] = {
        {"+A3", "text"}, {"+C1&A3", "abctext"}, {"+A3&\"s\"", "textS"}, {"+A1", "1"}, {"@SUM(A1..A3)", "3.5"},
    };
    for (const auto& [formula, text] : cases) {
        const Result r = evaluate(engine.handle, formula);
        ASSERT_EQ(r.code, KALVEN_OK) << formula;
        EXPECT_STREQ(r.value.text, text) << formula;
    }
    EXPECT_EQ(evaluate(engine.handle, "+A3").value.kind, KALVEN_STRING);
}

// Each cell of a range exactly once, by columns from the left, each column
// from the top, whichever corner comes first; a single reference each time
// the formula names it; nothing for the functions that yield NA anyway.
TEST_F(Cells, WalkOrder) {
    using Reads = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
    const Reads by_columns{{0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}};
    for (const char* formula : {"@SUM(A1..C2)", "@SUM(C2..A1)", "@SUM(A2..C1)", "@COUNT(C1..A2)", "@MIN(A1..C2)",
                                "@MAX(C2..A1)", "@AVG(A2..C1)", "@VAR(A1..C2)", "@STD(A1..C2)"}) {
        sheet.reads.clear();
        ASSERT_EQ(evaluate(engine.handle, formula).code, KALVEN_OK);
        EXPECT_EQ(sheet.reads, by_columns) << formula;
    }
    sheet.reads.clear();
    evaluate(engine.handle, "+A1+A1*IV8192");
    EXPECT_EQ(sheet.reads, (Reads{{0, 1}, {0, 1}, {255, 8192}}));
    sheet.reads.clear();
    evaluate(engine.handle, "@VLOOKUP(B1,A1..C7,2)+@COLS(A1..C7)");
    EXPECT_EQ(sheet.reads, (Reads{{1, 1}}));
    sheet.reads.clear();
    kalven_diagnosis d;
    ASSERT_EQ(kalven_diagnose(engine.handle, "@SUM(A1..C7)", &d), KALVEN_OK);
    EXPECT_TRUE(sheet.reads.empty());
    // A link reference is what it was: linked files cannot be read.
    Engine without_cells;
    EXPECT_EQ(evaluate(engine.handle, "+<<budget>>A1").code, evaluate(without_cells.handle, "+<<budget>>A1").code);
    EXPECT_TRUE(sheet.reads.empty());
}

TEST_F(Cells, ANullReaderRestoresNa) {
    const char* formulas[] = {"+A1",          "+A1*2",          "@SUM(A1..B5)", "@COUNT(A1..B5)", "@AVG(A1,A2)",
                              "@MIN(A1..A2)", "@VAR(B1..B5,3)", "+A3&C1",       "@IF(A6,1,2)"};
    Engine untouched;
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, nullptr, &sheet), KALVEN_OK);
    sheet.reads.clear();
    for (const char* formula : formulas) {
        const Result got = evaluate(engine.handle, formula);
        const Result never = evaluate(untouched.handle, formula);
        ASSERT_EQ(got.code, never.code) << formula;
        EXPECT_EQ(got.value.kind, never.value.kind) << formula;
        EXPECT_STREQ(got.value.text, never.value.text) << formula;
        EXPECT_EQ(engine.calc(formula), untouched.calc(formula)) << formula;
    }
    EXPECT_TRUE(sheet.reads.empty());
    EXPECT_STREQ(evaluate(engine.handle, "@SUM(A1..B5)").value.text, "NA");
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, Sheet::read, &sheet), KALVEN_OK);
    EXPECT_STREQ(evaluate(engine.handle, "+A1").value.text, "1");
}

TEST(CellReader, HandlesThatNameNoInstance) {
    Sheet sheet;
    EXPECT_EQ(kalven_set_cell_reader(0, Sheet::read, &sheet), KALVEN_NO_INSTANCE);
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
    ASSERT_EQ(CE16DESTROYINSTANCE(handle), KALVEN_OK);
    EXPECT_EQ(kalven_set_cell_reader(handle, Sheet::read, &sheet), KALVEN_NO_INSTANCE);
}

// A reader may hand the engine anything: what is no value is ERR.
struct OddCell {
    unsigned kind;
    double number;
    const char* text;
};

void read_odd_cell(void* context, std::uint16_t, std::uint16_t, kalven_cell* out) {
    const auto* cell = static_cast<const OddCell*>(context);
    std::memcpy(&out->kind, &cell->kind, sizeof out->kind);  // any number, not only a kind
    out->number = cell->number;
    out->text = cell->text;
}

TEST(CellReader, WhatIsNoValueIsErr) {
    Engine engine;
    const std::string longest(239, 'x');
    const std::string too_long(240, 'x');
    struct Case {
        OddCell cell;
        const char* single;  // +A1
        const char* range;   // @COUNT(A1..A2)&@SUM(A1..A2), as text
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{KALVEN_CELL_STRING, 0, longest.c_str()}, longest.c_str(), "2 0"},
        {{KALVEN_CELL_STRING, 0, too_long.c_str()}, "ERR", "2 ERR"},
        {{KALVEN_CELL_STRING, 0, nullptr}, "ERR", "2 ERR"},
        {{KALVEN_CELL_STRING, 0, ""}, "", "2 0"},
        {{5, 1, "x"}, "ERR", "2 ERR"},
        {{0xFFFFFFFF, 1, "x"}, "ERR", "2 ERR"},
        {{KALVEN_CELL_NUMBER, inf, nullptr}, "ERR", "2 ERR"},
        {{KALVEN_CELL_NUMBER, -inf, nullptr}, "ERR", "2 ERR"},
        {{KALVEN_CELL_NUMBER, nan, nullptr}, "ERR", "2 ERR"},
        {{KALVEN_CELL_NUMBER, std::bit_cast<double>(0x7FF0'0000'0000'0001ULL), nullptr}, "ERR", "2 ERR"},
        {{KALVEN_CELL_NUMBER, std::bit_cast<double>(0xFFF0'0000'0001'0001ULL), nullptr}, "ERR", "2 ERR"},
        {{KALVEN_CELL_NUMBER, -0.0, nullptr}, "0", "2 0"},
        {{KALVEN_CELL_EMPTY, 5, "x"}, "0", "0 0"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(kalven_set_cell_reader(engine.handle, read_odd_cell, const_cast<OddCell*>(&c.cell)), KALVEN_OK);
        EXPECT_EQ(engine.calc("+A1"), c.single) << c.cell.kind << ' ' << c.cell.number;
        EXPECT_EQ(engine.calc("@COUNT(A1..A2)") + ' ' + engine.calc("@SUM(A1..A2)"), c.range)
            << c.cell.kind << ' ' << c.cell.number;
    }
    // -0.0 is the 0 of every formula, which is false.
    const OddCell negative_zero{KALVEN_CELL_NUMBER, -0.0, nullptr};
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, read_odd_cell, const_cast<OddCell*>(&negative_zero)), KALVEN_OK);
    EXPECT_EQ(engine.calc("@IF(A1,1,2)"), "2");
    EXPECT_EQ(engine.calc("@MIN(A1..A2,0)"), engine.calc("@MIN(0,0,0)"));
}

// A subnormal double is no number the engine holds: it is the ERR that a
// literal or a result that small is (underflow), in its text, its kind and
// every operation. The smallest normal double is a number.
TEST(CellReader, SubnormalNumbersAreTheErrOfUnderflow) {
    Engine engine;
    const std::string tiny_literal = "+." + std::string(208, '0') + "1E-99";  // 1E-308
    EXPECT_EQ(engine.calc(tiny_literal), "ERR");
    EXPECT_EQ(engine.calc("+1E-99*1E-99*1E-99*1E-20"), "ERR");
    const double subnormals[] = {std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                                 std::bit_cast<double>(0x000F'FFFF'FFFF'FFFFULL),
                                 std::bit_cast<double>(0x8008'0000'0000'0000ULL)};
    for (const double d : subnormals) {
        OddCell cell{KALVEN_CELL_NUMBER, d, nullptr};
        ASSERT_EQ(kalven_set_cell_reader(engine.handle, read_odd_cell, &cell), KALVEN_OK);
        for (const char* formula : {"+A1", "+A1*1", "+A1+1", "+A1=0", "@SUM(A1..A2)", "@MAX(A1..A2,1)"}) {
            EXPECT_EQ(engine.calc(formula), "ERR") << formula << ' ' << d;
        }
        EXPECT_EQ(engine.calc("@COUNT(A1..A2)"), "2");
        kalven_value v;
        ASSERT_EQ(kalven_evaluate(engine.handle, "+A1", &v), KALVEN_OK);
        EXPECT_EQ(v.kind, KALVEN_ERR);
    }
    OddCell normal{KALVEN_CELL_NUMBER, std::numeric_limits<double>::min(), nullptr};
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, read_odd_cell, &normal), KALVEN_OK);
    kalven_value v;
    ASSERT_EQ(kalven_evaluate(engine.handle, "+A1", &v), KALVEN_OK);
    EXPECT_EQ(v.kind, KALVEN_NUMBER);
    EXPECT_EQ(bits_of(v.number), bits_of(std::numeric_limits<double>::min()));
    EXPECT_EQ(engine.calc("+A1*1E99*1E99*1E99*1E20>0"), "1");
}

// A number is the double converted exactly: it packs back to its own bits.
TEST(CellReader, NumbersAreExact) {
    Engine engine;
    std::mt19937_64 random(19);
    for (int i = 0; i < 2000; ++i) {
        double d;
        do {
            d = std::bit_cast<double>(random());
        } while (!std::isnormal(d) || std::fabs(d) > 8e307);
        OddCell cell{KALVEN_CELL_NUMBER, d, nullptr};
        ASSERT_EQ(kalven_set_cell_reader(engine.handle, read_odd_cell, &cell), KALVEN_OK);
        kalven_value v;
        ASSERT_EQ(kalven_evaluate(engine.handle, "+A1", &v), KALVEN_OK);
        ASSERT_EQ(v.kind, KALVEN_NUMBER);
        ASSERT_EQ(bits_of(v.number), bits_of(d));
    }
}

// A reader that throws ends the call with the unexpected failure, never a
// crash, and the instance goes on.
TEST(CellReader, AReaderThatThrows) {
    struct Throwing {
        static void read(void*, std::uint16_t, std::uint16_t row, kalven_cell* out) {
            if (row == 2) throw std::runtime_error("no row 2");
            out->kind = KALVEN_CELL_NUMBER;
            out->number = 1;
        }
    };
    Engine engine;
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, Throwing::read, nullptr), KALVEN_OK);
    kalven_value v;
    EXPECT_EQ(kalven_evaluate(engine.handle, "@SUM(A1..A3)", &v), KALVEN_ERROR_UNEXPECTED);
    EXPECT_EQ(kalven_evaluate(engine.handle, "+A2", &v), KALVEN_ERROR_UNEXPECTED);
    EXPECT_EQ(engine.calc("+A1+A3"), "2");
}

// The text a reader hands over need live only until it is called again.
TEST(CellReader, TextsAreCopiedBeforeTheNextRead) {
    struct Reused {
        char text[8];
        static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
            auto* self = static_cast<Reused*>(context);
            std::snprintf(self->text, sizeof self->text, "%c%u", 'a' + column, row);
            out->kind = KALVEN_CELL_STRING;
            out->text = self->text;
        }
    } reused{};
    Engine engine;
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, Reused::read, &reused), KALVEN_OK);
    EXPECT_EQ(engine.calc("+A1&B2&C3"), "a1b2c3");
    EXPECT_EQ(engine.calc("+A3<B1"), "1");
}

// A range may hold every cell of the sheet: far more than the evaluation
// stack, and far more than a data block.
TEST(CellReader, TheWholeSheet) {
    struct Counting {
        std::uint32_t reads = 0;
        static void read(void* context, std::uint16_t column, std::uint16_t, kalven_cell* out) {
            ++static_cast<Counting*>(context)->reads;
            if (column % 2 == 0) {
                out->kind = KALVEN_CELL_NUMBER;
                out->number = 0.5;
            }
        }
    } counting;
    Engine engine;
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, Counting::read, &counting), KALVEN_OK);
    const std::uint32_t sheet = 256 * 8192;
    const std::pair<const char*, const char*> cases[] = {
        {"@SUM(A1..IV8192)", "524288"},        // half the cells hold 0.5
        {"@COUNT(IV8192..A1)", "1048576"},     // the other half are empty
        {"@AVG($A$1..IV8192)", "0.5"},         //
        {"@MAX(A1..IV8192)", "0.5"},           //
        {"@STD(A1..IV8192,A1..IV8192)", "0"},  //
        {"@SUM(IV1..A8192)-@SUM(A1..IV8192)", "0"},
    };
    for (const auto& [formula, text] : cases) {
        counting.reads = 0;
        EXPECT_EQ(engine.calc(formula), text) << formula;
        EXPECT_EQ(counting.reads % sheet, 0u) << formula;
    }
}

TEST(CellReader, RangeMemoryThatCannotBeHad) {
    struct Constant {
        static void read(void*, std::uint16_t, std::uint16_t, kalven_cell* out) {
            out->kind = KALVEN_CELL_NUMBER;
            out->number = 2;
        }
    };
    kalven::testing::MessageCapture messages;
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);  // its range memory is not yet had
    ASSERT_EQ(kalven_set_cell_reader(handle, Constant::read, nullptr), KALVEN_OK);
    kalven::refuse_next_range_memory(1);
    kalven_value v;
    EXPECT_EQ(kalven_evaluate(handle, "@SUM(A1..B3)", &v), KALVEN_ERROR_NO_CELL_MEMORY);
    EXPECT_EQ(messages.count, 1);
    EXPECT_NE(messages.text.find("error code is 72."), std::string::npos) << messages.text;
    // Nothing of the kind is needed where the order does not matter.
    kalven::refuse_next_range_memory(1);
    ASSERT_EQ(kalven_evaluate(handle, "@COUNT(A1..B3)+@MAX(A1..B3)", &v), KALVEN_OK);
    EXPECT_STREQ(v.text, "8");
    kalven::refuse_next_range_memory(0);
    ASSERT_EQ(kalven_evaluate(handle, "@SUM(A1..B3)", &v), KALVEN_OK);
    EXPECT_STREQ(v.text, "12");
    ASSERT_EQ(CE16DESTROYINSTANCE(handle), KALVEN_OK);
}

// --- differential: ranges against their cells written out ---------------------

// What a random sheet holds.
enum class Mix {
    numbers,   // numbers of both signs and mixed magnitudes, so that the
               // order of the additions shows in the last bits
    specials,  // with strings, NA and ERR among them
    positive,  // positive numbers only: long runs of like additions, with carries
    huge,      // positive numbers near the largest, so that the sum overflows
    tiny,      // numbers near the smallest, with zeros and a few subnormal doubles (ERR)
};

// A random sheet of `columns` x `rows` cells from A1, some of them empty.
Sheet random_sheet(std::mt19937_64& random, int columns, int rows, Mix mix) {
    Sheet s;
    std::uniform_int_distribution<int> what(0, 19);
    std::uniform_real_distribution<double> mantissa(mix == Mix::positive || mix == Mix::huge ? 0.5 : -1, 1);
    std::uniform_int_distribution<int> exponent(-8, 16);
    const bool specials = mix == Mix::specials;
    for (int c = 0; c < columns; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const int w = what(random);
            const std::pair<std::uint16_t, std::uint16_t> at{static_cast<std::uint16_t>(c),
                                                             static_cast<std::uint16_t>(r)};
            if (w < 3) continue;  // empty
            double number = std::ldexp(mantissa(random), 3 * exponent(random));
            if (mix == Mix::huge) number = std::ldexp(mantissa(random), 1020 + static_cast<int>(random() % 4));
            if (mix == Mix::tiny) {
                // Subnormals are rare, so that most sums add tiny numbers
                // rather than end as ERR.
                number = w == 3 ? 0.0 : std::ldexp(mantissa(random), w == 4 && random() % 256 == 0 ? -1040 : -1000);
            }
            if (specials && w == 3) {
                s.cells[at] = Sheet::Cell{KALVEN_CELL_STRING, 0, "s" + std::to_string(r)};
            } else if (specials && w == 4 && random() % 8 == 0) {
                s.cells[at] = Sheet::Cell{KALVEN_CELL_NA, 0, {}};
            } else if (specials && w == 5 && random() % 16 == 0) {
                s.cells[at] = Sheet::Cell{KALVEN_CELL_ERR, 0, {}};
            } else {
                s.cells[at] = Sheet::Cell{KALVEN_CELL_NUMBER, number, {}};
            }
        }
    }
    return s;
}

std::string cell_name(std::uint16_t column, std::uint16_t row) {
    std::string name;
    if (column >= 26) name += static_cast<char>('A' + column / 26 - 1);
    name += static_cast<char>('A' + column % 26);
    return name + std::to_string(row);
}

// The value the formula leaves on the stack, all 64 bits of its mantissa.
kalven::StackValue stack_result(std::uint16_t handle, const std::string& formula) {
    auto* in = static_cast<kalven::Instance*>(kalven::block_address(handle, kalven::BlockUse::instance));
    const kalven::FormulaCopy copy(*in, formula.c_str());
    EXPECT_EQ(kalven::compile_request(*in, copy.text), KALVEN_OK) << formula;
    kalven::evaluate_request(*in);
    EXPECT_EQ(kalven::stack_depth(*in), 1) << formula;
    return kalven::top(*in);
}

std::string describe(const kalven::StackValue& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%02X %04X %016llX", v.kind, v.exponent,
                  static_cast<unsigned long long>(v.mantissa));
    return text;
}

// A sum that leaves the largest exponent is ERR, as on the stack.
TEST(CellReader, SumsThatOverflow) {
    OddCell cell{KALVEN_CELL_NUMBER, std::ldexp(1.5, 1023), nullptr};
    Engine engine;
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, read_odd_cell, &cell), KALVEN_OK);
    EXPECT_EQ(engine.calc("+A1+A2"), "ERR");
    EXPECT_EQ(engine.calc("@SUM(A1..A2)"), "ERR");
    EXPECT_EQ(engine.calc("@SUM(A1)"), "********");
    cell.number = std::ldexp(1.0, 1022);
    EXPECT_EQ(engine.calc("@SUM(A1..A2)"), "********");
    EXPECT_EQ(engine.calc("@SUM(A1..A3)"), "********");
    EXPECT_EQ(describe(stack_result(engine.handle, "@SUM(A1..A4)")), describe(kalven::constants::err));
    EXPECT_EQ(engine.calc("+A1+A2+A3+A4"), "ERR");
}

// @F(A1..C5) against @F(A1,A2,...,C5) with the cells in walk order and the
// empty ones left out, over random sheets, for every list function and every
// way of naming the range's corners.
TEST(CellDifferential, RangesAgainstTheirCellsWrittenOut) {
    std::mt19937_64 random(1919);
    Engine engine;
    const char* functions[] = {"@SUM(", "@AVG(", "@COUNT(", "@MIN(", "@MAX(", "@VAR(", "@STD("};
    for (int round = 0; round < 300; ++round) {
        Sheet sheet = random_sheet(random, 3, 5, round % 3 != 0 ? Mix::specials : Mix::numbers);
        ASSERT_EQ(kalven_set_cell_reader(engine.handle, Sheet::read, &sheet), KALVEN_OK);
        std::string written_out;
        for (const auto& [at, cell] : sheet.cells) {  // the map is ordered by column, then row
            written_out += (written_out.empty() ? "" : ",") + cell_name(at.first, at.second);
        }
        if (written_out.empty()) continue;
        for (const char* f : functions) {
            const std::string reference = f + written_out + ")";
            const kalven::StackValue want = stack_result(engine.handle, reference);
            for (const char* corners : {"A1..C5", "C5..A1", "A5..C1", "C1..A5"}) {
                const std::string formula = f + std::string(corners) + ")";
                EXPECT_EQ(describe(stack_result(engine.handle, formula)), describe(want))
                    << formula << " against " << reference;
            }
        }
    }
}

// Ranges of more cells than any formula can write out, against the list
// walk's own definition on the stack: @SUM adds the cells from the last to
// the first, each addition the one on the stack (which the sum of a range
// does in registers where it can).
TEST(CellDifferential, LargeRangesAgainstTheStackAddition) {
    std::mt19937_64 random(8192);
    Engine engine;
    const Mix mixes[] = {Mix::numbers, Mix::specials, Mix::positive, Mix::huge, Mix::tiny};
    for (int round = 0; round < 40; ++round) {
        const int columns = 1 + static_cast<int>(random() % 40);
        const int rows = 1 + static_cast<int>(random() % 300);
        Sheet sheet = random_sheet(random, columns, rows, mixes[round % 5]);
        ASSERT_EQ(kalven_set_cell_reader(engine.handle, Sheet::read, &sheet), KALVEN_OK);

        kalven::Instance& model = kalven::testing::fresh_instance();
        kalven::push(model, kalven::constants::zero);
        std::vector<kalven::StackValue> values;
        for (const auto& [at, cell] : sheet.cells) {
            switch (cell.kind) {
                case KALVEN_CELL_NUMBER:  // what unpack gives, 0 for -0.0, ERR for a subnormal
                    values.push_back(cell.number == 0 ? kalven::constants::zero
                                     : std::fpclassify(cell.number) == FP_SUBNORMAL
                                         ? kalven::constants::err
                                         : kalven::testing::value_of(cell.number));
                    break;
                case KALVEN_CELL_STRING:
                    values.push_back(
                        kalven::string_value(kalven::FarReference{0, 0}));  // no list function reads the text
                    break;
                case KALVEN_CELL_NA:
                    values.push_back(kalven::constants::na);
                    break;
                default:
                    values.push_back(kalven::constants::err);
                    break;
            }
        }
        for (auto v = values.rbegin(); v != values.rend(); ++v) {
            kalven::push(model, *v);
            kalven::add(model);
        }
        const std::string range =
            "A1.." + cell_name(static_cast<std::uint16_t>(columns - 1), static_cast<std::uint16_t>(rows));
        EXPECT_EQ(describe(stack_result(engine.handle, "@SUM(" + range + ")")), describe(kalven::top(model))) << range;
        // The count of the cells that are not empty.
        EXPECT_EQ(engine.calc("@COUNT(" + range + ")"), std::to_string(values.size())) << range;
    }
}

}  // namespace
