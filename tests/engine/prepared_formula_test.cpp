// Prepared formulas through the C interface: compiled once at a compile
// cell, run at any current cell (kalven_run) and once per record of a table
// (kalven_run_rows), with their references, bytecode and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/prepared_formula.h"
#include "evaluator/cells.h"
#include "support.h"

namespace {

using kalven::testing::bits_of;
using kalven::testing::Engine;
using kalven::testing::hex;

// Every cell a number that names it: column * 10000 + row (A1 is 1, B3 is
// 10003), so a value tells which cell was read. The reads are counted.
struct CoordinateSheet {
    int reads = 0;
    static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
        ++static_cast<CoordinateSheet*>(context)->reads;
        out->kind = KALVEN_CELL_NUMBER;
        out->number = column * 10000.0 + row;
    }
};

// Owns a formula made by kalven_compile_at.
struct Compiled {
    std::uint16_t code = 0xFFFF;
    kalven_formula* formula = nullptr;
    kalven_diagnosis why{0xFFFF, nullptr};
    Compiled(std::uint16_t handle, const char* text, std::uint16_t column = 0, std::uint16_t row = 1) {
        code = kalven_compile_at(handle, text, column, row, &formula, &why);
    }
    ~Compiled() { kalven_formula_free(formula); }
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    std::string bytecode() const {
        std::vector<std::uint8_t> bytes(kalven_formula_bytecode(formula, nullptr, 0));
        EXPECT_EQ(kalven_formula_bytecode(formula, bytes.data(), bytes.size()), bytes.size());
        return hex(bytes.data(), bytes.size());
    }
};

class PreparedFormula : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(engine.created, KALVEN_OK); }

    // What kalven_evaluate gives for a text: code, kind, number bits, text.
    std::string evaluated(const std::string& text) {
        kalven_value v{};
        const std::uint16_t code = kalven_evaluate(engine.handle, text.c_str(), &v);
        return described(code, v);
    }
    static std::string described(std::uint16_t code, const kalven_value& v) {
        if (code != KALVEN_OK) return "#" + std::to_string(code);
        return std::to_string(v.kind) + " " + std::to_string(bits_of(v.number)) + " " + v.text;
    }
    std::string run(const kalven_formula* f, std::uint16_t column, std::uint16_t row) {
        kalven_value v{};
        const std::uint16_t code = kalven_run(engine.handle, f, column, row, &v);
        return described(code, v);
    }

    Engine engine;
};

// The bytecode of a formula is kalven_bytecode's for the same text; a text
// that does not compile gives kalven_diagnose's code and diagnosis and no
// formula.
TEST_F(PreparedFormula, CompileIsBytecodeAndDiagnose) {
    static const std::string too_long(250, '1');
    const char* texts[] = {"+A1*B1+C1", "@SUM(A1..B7,$A$1)",
                           "2*(3+4)",   "+\"ab\"&\"c\"",
                           "@TODAY",    "+<<f.wk1>>A1",
                           "1+*2",      "@SUM(",
                           "",          "abc",
                           "+A1 B1",    too_long.c_str()};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Compiled c(engine.handle, text);
        std::uint8_t bytes[KALVEN_BYTECODE_SIZE];
        std::size_t length = 0;
        const std::uint16_t bytecode_code = kalven_bytecode(engine.handle, text, bytes, sizeof bytes, &length);
        kalven_diagnosis diagnosis{};
        ASSERT_EQ(c.code, kalven_diagnose(engine.handle, text, &diagnosis));
        EXPECT_EQ(c.code, bytecode_code);
        EXPECT_EQ(c.why.offset, diagnosis.offset);
        EXPECT_STREQ(c.why.reason, diagnosis.reason);
        if (c.code == KALVEN_OK) {
            EXPECT_EQ(c.bytecode(), hex(bytes, length));
        } else {
            EXPECT_EQ(c.formula, nullptr);
        }
    }
}

TEST_F(PreparedFormula, CompileAtKeepsDistancesFromTheCompileCell) {
    // At C5, A1 is two columns left (0x3FFE) and four rows up (0x3FFC), B7
    // one column left and two rows down; $A$1 stays as written.
    const Compiled c(engine.handle, "@SUM(A1..B7,$A$1)", 2, 5);
    ASSERT_EQ(c.code, KALVEN_OK);
    EXPECT_EQ(c.bytecode(), "02 FE BF FC BF FF BF 02 80 01 00 00 00 00 50 02 03");
    // The compile cell changes nothing else: the instance's own requests
    // still compile at A1.
    std::uint8_t bytes[16];
    std::size_t length = 0;
    ASSERT_EQ(kalven_bytecode(engine.handle, "+A1", bytes, sizeof bytes, &length), KALVEN_OK);
    EXPECT_EQ(hex(bytes, length), "01 00 80 00 80 03");
}

TEST_F(PreparedFormula, CompileRefusesWhatIsNoFormulaOrNoCell) {
    kalven_formula* f = reinterpret_cast<kalven_formula*>(&engine);  // to see it set to NULL
    kalven_diagnosis why{};
    EXPECT_EQ(kalven_compile(engine.handle, nullptr, &f, &why), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(f, nullptr);
    EXPECT_STREQ(why.reason, "not a formula");
    EXPECT_EQ(kalven_compile(engine.handle, "1", nullptr, &why), KALVEN_NOT_A_FORMULA);
    for (const auto& [column, row] : {std::pair{256, 1}, {0, 0}, {0, 8193}, {65535, 65535}}) {
        f = reinterpret_cast<kalven_formula*>(&engine);
        EXPECT_EQ(kalven_compile_at(engine.handle, "1", static_cast<std::uint16_t>(column),
                                    static_cast<std::uint16_t>(row), &f, nullptr),
                  KALVEN_NOT_A_FORMULA);
        EXPECT_EQ(f, nullptr);
    }
    f = reinterpret_cast<kalven_formula*>(&engine);
    EXPECT_EQ(kalven_compile(0, "1", &f, &why), KALVEN_NO_INSTANCE);
    EXPECT_EQ(f, nullptr);
    // The cell's corners of the sheet are compile cells.
    EXPECT_EQ(Compiled(engine.handle, "+A1", 255, 8192).code, KALVEN_OK);
    // A null formula is refused by every call that reads one.
    kalven_reference r;
    EXPECT_EQ(kalven_formula_references(nullptr, &r, 1), 0u);
    EXPECT_EQ(kalven_formula_bytecode(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(kalven_formula_calls_random(nullptr), 0);
    kalven_formula_free(nullptr);
}

TEST_F(PreparedFormula, ReferencesAreTheRectanglesReadAtTheCompileCell) {
    struct Case {
        const char* text;
        std::uint16_t column, row;  // the compile cell
        std::string expected;       // each reference as columns:rows/absolute bits
    };
    const auto name = [](const kalven_reference& r) {
        return std::to_string(r.first_column) + "-" + std::to_string(r.last_column) + ":" +
               std::to_string(r.first_row) + "-" + std::to_string(r.last_row) + "/" + std::to_string(r.absolute);
    };
    const Case cases[] = {
        {"+A1*B1+C1", 0, 1, "0-0:1-1/0 1-1:1-1/0 2-2:1-1/0"},
        {"+A1+A1*$A$1+A1", 0, 1, "0-0:1-1/0 0-0:1-1/15"},  // each distinct reference once
        {"+$B3", 4, 9, "1-1:3-3/5"},
        {"@SUM(C5..A1)", 3, 3, "0-2:1-5/0"},     // corners in order
        {"@SUM($C5..A$1)", 0, 1, "0-2:1-5/6"},   // first row from the second corner, last column from the first
        {"@SUM(A1..B2,B2)+@IV8192", 0, 1, "#"},  // does not compile
        {"@SUM(IV8192..IV8192)", 255, 8192, "255-255:8192-8192/0"},
        {"+<<other.wk1>>A1", 0, 1, "#"},  // a link: without file access it never compiles
        {"1+2", 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Compiled f(engine.handle, c.text, c.column, c.row);
        if (f.code != KALVEN_OK) {
            EXPECT_EQ(c.expected, "#");
            continue;
        }
        const std::size_t count = kalven_formula_references(f.formula, nullptr, 0);
        std::vector<kalven_reference> found(count + 1);
        found.back().first_column = 777;  // never written past size
        ASSERT_EQ(kalven_formula_references(f.formula, found.data(), count), count);
        EXPECT_EQ(found.back().first_column, 777);
        std::string names;
        for (std::size_t i = 0; i < count; ++i) names += (i ? " " : "") + name(found[i]);
        EXPECT_EQ(names, c.expected);
    }
}

// Run at another cell, a formula gives what kalven_evaluate gives for the
// text naming the moved cells: relative parts move, "$" parts stay, and a
// reference moved off the sheet comes round.
TEST_F(PreparedFormula, RunMovesRelativeReferences) {
    CoordinateSheet sheet;
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, CoordinateSheet::read, &sheet), KALVEN_OK);
    struct Case {
        const char* text;
        std::uint16_t compile_column, compile_row, column, row;
        const char* moved;
    };
    const Case cases[] = {
        {"+A1*2", 0, 1, 0, 5, "+A5*2"},
        {"+$A$1+B1", 0, 1, 2, 3, "+$A$1+D3"},
        {"+$A1+A$1", 0, 1, 3, 4, "+$A4+D$1"},
        {"@SUM(A1..B2)/C3", 1, 1, 1, 10, "@SUM(A10..B11)/C12"},
        {"+A1", 1, 2, 0, 1, "+IV8192"},     // one left and one up from A1
        {"+IV8192", 0, 1, 1, 1, "+A8192"},  // one column right of IV
        {"@SUM(A1..A3,$B$2)", 0, 1, 5, 8190, "@SUM(F8190..F8192,$B$2)"},
        {"+\"text\"&\"s\"", 0, 1, 9, 9, "+\"text\"&\"s\""},
        {"+A1/0", 0, 1, 200, 8000, "+GS8000/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Compiled f(engine.handle, c.text, c.compile_column, c.compile_row);
        ASSERT_EQ(f.code, KALVEN_OK);
        sheet.reads = 0;
        const std::string ran = run(f.formula, c.column, c.row);
        const int reads = sheet.reads;
        sheet.reads = 0;
        EXPECT_EQ(ran, evaluated(c.moved));
        EXPECT_EQ(reads, sheet.reads);
    }
    // At the compile cell it is the text itself.
    const Compiled f(engine.handle, "+B2*C3", 1, 2);
    EXPECT_EQ(run(f.formula, 1, 2), evaluated("+B2*C3"));
}

TEST_F(PreparedFormula, RunRefusesBadArguments) {
    const Compiled f(engine.handle, "+A1");
    kalven_value v;
    std::memset(&v, 0x5A, sizeof v);
    const kalven_value untouched = v;
    EXPECT_EQ(kalven_run(engine.handle, nullptr, 0, 1, &v), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_run(engine.handle, f.formula, 0, 1, nullptr), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_run(engine.handle, f.formula, 256, 1, &v), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_run(engine.handle, f.formula, 0, 0, &v), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_run(engine.handle, f.formula, 0, 8193, &v), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_run(0, f.formula, 0, 1, &v), KALVEN_NO_INSTANCE);
    EXPECT_EQ(std::memcmp(&v, &untouched, sizeof v), 0);
    // Without a reader a reference is NA, as for kalven_evaluate.
    EXPECT_EQ(run(f.formula, 255, 8192), evaluated("+IV8192"));
    EXPECT_EQ(run(f.formula, 0, 1), evaluated("+A1"));
}

// A formula compiled on one instance runs on another, with that one's
// settings.
TEST_F(PreparedFormula, RunsOnAnyInstanceWithItsSettings) {
    const Compiled f(engine.handle, "+10/4");
    Engine other;
    struct kalven_settings s;
    ASSERT_EQ(kalven_settings(other.handle, &s), KALVEN_OK);
    s.decimal = ',';
    s.list_separator = ';';
    s.thousands = '.';
    ASSERT_EQ(kalven_set_settings(other.handle, &s), KALVEN_OK);
    kalven_value v;
    ASSERT_EQ(kalven_run(other.handle, f.formula, 0, 1, &v), KALVEN_OK);
    EXPECT_STREQ(v.text, "2,5");
    EXPECT_EQ(v.number, 2.5);
}

// ---- records --------------------------------------------------------------

struct Outputs {
    std::vector<double> numbers;
    std::vector<std::uint8_t> kinds;
    explicit Outputs(std::size_t n) : numbers(n, -1.0), kinds(n, 0xEE) {}
};

TEST_F(PreparedFormula, RecordsReadTheirFieldsInTheFormulasRow) {
    CoordinateSheet sheet;
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, CoordinateSheet::read, &sheet), KALVEN_OK);
    const double a[] = {1, 2, 3}, b[] = {10, 20, 30}, c[] = {0.5, 0.25, -4};
    const kalven_column columns[] = {{0, a, nullptr, nullptr}, {1, b, nullptr, nullptr}, {2, c, nullptr, nullptr}};
    struct Case {
        const char* text;
        std::uint16_t column, row;    // the compile cell
        std::vector<double> numbers;  // the expected value of each record
    };
    const Case cases[] = {
        {"+A1*B1+C1", 0, 1, {10.5, 40.25, 86}},
        {"+A1/$A$1", 0, 1, {1, 1, 1}},
        {"+A1*B1+C1", 5, 1, {10.5, 40.25, 86}},         // the compile cell's column does not matter
        {"+A7*B7+C7", 3, 7, {10.5, 40.25, 86}},         // the record row is the compile row
        {"+A1-A2", 0, 1, {1 - 2.0, 2 - 2.0, 3 - 2.0}},  // A2 is the reader's
        {"+D1", 0, 1, {30001, 30001, 30001}},           // so is every unbound column
        {"@SUM(A1..D1)", 0, 1, {11.5 + 30001, 22.25 + 30001, 29 + 30001}},
        {"@SUM(A1..B2)", 0, 1, {2 + 10002 + 11, 2 + 10002 + 22, 2 + 10002 + 33}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const Compiled f(engine.handle, k.text, k.column, k.row);
        ASSERT_EQ(f.code, KALVEN_OK);
        Outputs out(3);
        ASSERT_EQ(kalven_run_rows(engine.handle, f.formula, 3, columns, 3, out.numbers.data(), out.kinds.data()),
                  KALVEN_OK);
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_EQ(out.kinds[r], KALVEN_NUMBER);
            EXPECT_EQ(out.numbers[r], k.numbers[r]) << "record " << r;
        }
    }
    // Without a reader the other cells are empty.
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, nullptr, nullptr), KALVEN_OK);
    const Compiled f(engine.handle, "+A1-A2+@COUNT(A1..D1)");
    Outputs out(3);
    ASSERT_EQ(kalven_run_rows(engine.handle, f.formula, 3, columns, 3, out.numbers.data(), out.kinds.data()),
              KALVEN_OK);
    EXPECT_EQ(out.numbers, (std::vector<double>{4, 5, 6}));
}

// Fields of every kind read as the same cells from a reader would.
TEST_F(PreparedFormula, FieldsReadAsTheReadersCells) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double a[] = {2, -0.0, inf, nan, 0, 0, 0, 0, 0, 7};
    const std::uint8_t kinds[] = {KALVEN_CELL_NUMBER, KALVEN_CELL_NUMBER, KALVEN_CELL_NUMBER, KALVEN_CELL_NUMBER,
                                  KALVEN_CELL_EMPTY,  KALVEN_CELL_NA,     KALVEN_CELL_ERR,    KALVEN_CELL_STRING,
                                  KALVEN_CELL_STRING, KALVEN_CELL_STRING};
    const std::string long_text(240, 'x');
    const char* texts[] = {nullptr, nullptr, nullptr, nullptr,           nullptr,
                           nullptr, nullptr, "abc",   long_text.c_str(), nullptr};
    const double b[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const kalven_column columns[] = {{0, a, kinds, texts}, {1, b, nullptr, nullptr}};
    // Each record's value is what the text gives for the field written out.
    const std::pair<const char*, const char*> fields[] = {
        {"2", "2"},         {"-0.0", "0"},      {"inf", "@ERR"},
        {"NaN", "@ERR"},    {"empty", ""},      {"NA", "@NA"},
        {"ERR", "@ERR"},    {"abc", "\"abc\""}, {"240 characters", "@ERR"},
        {"no text", "@ERR"}};
    for (const char* text :
         {"+A1", "+A1+B1", "@SUM(A1..B1)", "@COUNT(A1..B1)", "+A1&\"!\"", "@MIN(A1..B1)", "@IF(A1,B1,5)"}) {
        SCOPED_TRACE(text);
        const Compiled f(engine.handle, text);
        Outputs out(10);
        ASSERT_EQ(kalven_run_rows(engine.handle, f.formula, 10, columns, 2, out.numbers.data(), out.kinds.data()),
                  KALVEN_OK);
        for (std::size_t k = 0; k < 10; ++k) {
            // The same text with the field and B1 written out; an empty field
            // is 0 where a single cell names it and is left out of a range.
            std::string written = text;
            const std::string field = fields[k].second;
            const auto replace = [&](const std::string& from, const std::string& to) {
                for (std::size_t at; (at = written.find(from)) != std::string::npos;)
                    written.replace(at, from.size(), to);
            };
            replace("A1..B1", field.empty() ? "1" : field + ",1");
            replace("A1", field.empty() ? "0" : field);
            replace("B1", "1");
            kalven_value v;
            ASSERT_EQ(kalven_evaluate(engine.handle, written.c_str(), &v), KALVEN_OK) << written;
            EXPECT_EQ(out.kinds[k], v.kind) << fields[k].first << ": " << written;
            EXPECT_EQ(bits_of(out.numbers[k]), bits_of(v.number)) << fields[k].first << ": " << written;
        }
    }
}

// Where the order of a list's items shows in its value, the records give
// what the interpreter gives: 1 + 1.5 * 2^-64 + 1.5 * 2^-64 is 1 + 2^-63
// when the small ones are added first (the list walk goes from the last
// item to the first), 1 otherwise.
TEST_F(PreparedFormula, ListsWalkTheirItemsAsTheInterpreterDoes) {
    const double tiny = std::ldexp(1.5, -64);
    const double a[] = {1, tiny, 1, -1}, b[] = {tiny, 1, -1, tiny}, c[] = {tiny, tiny, tiny, 1};
    const kalven_column columns[] = {{0, a, nullptr, nullptr}, {1, b, nullptr, nullptr}, {2, c, nullptr, nullptr}};
    struct Cells {
        const double *a, *b, *c;
        std::size_t k;
        static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
            const auto& self = *static_cast<const Cells*>(context);
            if (row != 1 || column > 2) return;
            out->kind = KALVEN_CELL_NUMBER;
            out->number = (column == 0 ? self.a : column == 1 ? self.b : self.c)[self.k];
        }
    } cells{a, b, c, 0};
    Engine reference;
    ASSERT_EQ(kalven_set_cell_reader(reference.handle, Cells::read, &cells), KALVEN_OK);
    for (const char* text : {"@SUM(A1..C1)-1", "@SUM(A1,B1,C1)-1", "@SUM(C1..A1)-1", "@AVG(A1..C1)*3-1",
                             "@VAR(A1..C1)*1E40", "@STD(A1,B1,C1)*1E20", "@SUM(A1..C1,-1)", "+A1+B1+C1-1"}) {
        SCOPED_TRACE(text);
        const Compiled f(engine.handle, text);
        ASSERT_TRUE(f.formula->row_program.usable());
        Outputs out(4);
        ASSERT_EQ(kalven_run_rows(engine.handle, f.formula, 4, columns, 3, out.numbers.data(), out.kinds.data()),
                  KALVEN_OK);
        for (cells.k = 0; cells.k < 4; ++cells.k) {
            kalven_value v;
            ASSERT_EQ(kalven_evaluate(reference.handle, text, &v), KALVEN_OK);
            EXPECT_EQ(bits_of(out.numbers[cells.k]), bits_of(v.number)) << "record " << cells.k << ": " << v.text;
        }
    }
}

TEST_F(PreparedFormula, TextsComeThroughTheSink) {
    const double a[] = {1.5, 0, 2};
    const std::uint8_t kinds[] = {KALVEN_CELL_NUMBER, KALVEN_CELL_STRING, KALVEN_CELL_NA};
    const char* texts[] = {nullptr, "word", nullptr};
    const kalven_column column{0, a, kinds, texts};
    const Compiled joined(engine.handle, "+A1&\"s\"");
    std::vector<std::pair<std::size_t, std::string>> seen;
    const auto sink = [](void* context, std::size_t record, const char* text) {
        static_cast<std::vector<std::pair<std::size_t, std::string>>*>(context)->emplace_back(record, text);
    };
    Outputs out(3);
    ASSERT_EQ(kalven_run_rows_with_texts(engine.handle, joined.formula, 3, &column, 1, out.numbers.data(),
                                         out.kinds.data(), KALVEN_TEXTS_OF_STRINGS, sink, &seen),
              KALVEN_OK);
    // The formula's own string is upper-cased, the field's is not.
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::string>>{{1, "wordS"}}));
    EXPECT_EQ(out.kinds, (std::vector<std::uint8_t>{KALVEN_ERR, KALVEN_STRING, KALVEN_ERR}));
    seen.clear();
    const Compiled plain(engine.handle, "+A1/3");
    ASSERT_EQ(kalven_run_rows_with_texts(engine.handle, plain.formula, 3, &column, 1, out.numbers.data(),
                                         out.kinds.data(), KALVEN_TEXTS_OF_ALL, sink, &seen),
              KALVEN_OK);
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::string>>{{0, "0.5"}, {1, "0"}, {2, "NA"}}));
    // The sink and which texts are checked like the rest.
    EXPECT_EQ(kalven_run_rows_with_texts(engine.handle, plain.formula, 3, &column, 1, out.numbers.data(),
                                         out.kinds.data(), KALVEN_TEXTS_OF_ALL, nullptr, nullptr),
              KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_run_rows_with_texts(engine.handle, plain.formula, 3, &column, 1, out.numbers.data(),
                                         out.kinds.data(), 3, sink, &seen),
              KALVEN_NOT_A_FORMULA);
}

TEST_F(PreparedFormula, BadRecordsAreRefusedAndNothingIsWritten) {
    const Compiled f(engine.handle, "+A1+B1");
    const double a[] = {1, 2, 3};
    const std::uint8_t good_kinds[] = {KALVEN_CELL_NUMBER, KALVEN_CELL_EMPTY, KALVEN_CELL_ERR};
    const std::uint8_t bad_kinds[] = {KALVEN_CELL_NUMBER, KALVEN_CELL_NUMBER, 5};
    const kalven_column good{0, a, good_kinds, nullptr};
    struct Case {
        const char* what;
        std::vector<kalven_column> columns;
        const kalven_formula* formula;
        bool no_numbers, no_kinds;
    };
    const Case cases[] = {
        {"no formula", {good}, nullptr, false, false},
        {"no numbers out", {good}, f.formula, true, false},
        {"no kinds out", {good}, f.formula, false, true},
        {"bound twice", {good, {0, a, nullptr, nullptr}}, f.formula, false, false},
        {"no sheet column", {{256, a, nullptr, nullptr}}, f.formula, false, false},
        {"a column without numbers", {{1, nullptr, good_kinds, nullptr}}, f.formula, false, false},
        {"no kind of cell, last record", {good, {1, a, bad_kinds, nullptr}}, f.formula, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outputs out(3);
        EXPECT_EQ(kalven_run_rows(engine.handle, c.formula, 3, c.columns.data(), c.columns.size(),
                                  c.no_numbers ? nullptr : out.numbers.data(), c.no_kinds ? nullptr : out.kinds.data()),
                  KALVEN_NOT_A_FORMULA);
        EXPECT_EQ(out.numbers, std::vector<double>(3, -1.0));
        EXPECT_EQ(out.kinds, std::vector<std::uint8_t>(3, 0xEE));
    }
    Outputs out(3);
    EXPECT_EQ(kalven_run_rows(engine.handle, f.formula, 3, nullptr, 1, out.numbers.data(), out.kinds.data()),
              KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_run_rows(0, f.formula, 3, &good, 1, out.numbers.data(), out.kinds.data()), KALVEN_NO_INSTANCE);
    // No records: nothing is read or written, null arrays included.
    const kalven_column empty{0, nullptr, nullptr, nullptr};
    EXPECT_EQ(kalven_run_rows(engine.handle, f.formula, 0, &empty, 1, nullptr, nullptr), KALVEN_OK);
    EXPECT_EQ(kalven_run_rows(engine.handle, f.formula, 0, nullptr, 0, nullptr, nullptr), KALVEN_OK);
    EXPECT_EQ(kalven_run_rows(engine.handle, nullptr, 0, nullptr, 0, nullptr, nullptr), KALVEN_NOT_A_FORMULA);
}

// A fatal error ends the call at the record that meets it: the records
// before it keep their values, the rest hold none.
TEST_F(PreparedFormula, AFatalErrorMarksTheRecordsFromItOn) {
    // Record 0 reads a few cells of the range from the reader, record 1 all
    // 2000: the range memory then has to grow, which is refused.
    struct GrowingSheet {
        int reads = 0;
        static void read(void* context, std::uint16_t, std::uint16_t row, kalven_cell* out) {
            auto* self = static_cast<GrowingSheet*>(context);
            if (++self->reads == 2000) kalven::refuse_next_range_memory(1);
            if (row > 10 && self->reads <= 2000) return;
            out->kind = KALVEN_CELL_NUMBER;
            out->number = 1;
        }
    } sheet;
    ASSERT_EQ(kalven_set_cell_reader(engine.handle, GrowingSheet::read, &sheet), KALVEN_OK);
    const Compiled f(engine.handle, "@SUM(B2..B2001)+A1");
    const double a[] = {1, 2, 3};
    const kalven_column column{0, a, nullptr, nullptr};
    Outputs out(3);
    kalven::testing::MessageCapture messages;
    EXPECT_EQ(kalven_run_rows(engine.handle, f.formula, 3, &column, 1, out.numbers.data(), out.kinds.data()),
              KALVEN_ERROR_NO_CELL_MEMORY);
    kalven::refuse_next_range_memory(0);
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(out.numbers, (std::vector<double>{10, 0, 0}));
    EXPECT_EQ(out.kinds, (std::vector<std::uint8_t>{KALVEN_NUMBER, 0, 0}));
    // The host's reader is the instance's again.
    kalven_value v;
    sheet.reads = 5000;
    ASSERT_EQ(kalven_evaluate(engine.handle, "+A1", &v), KALVEN_OK);
    EXPECT_EQ(v.number, 1);
}

// @RAND takes the next number of the instance's sequence for each record,
// in order, and the sequence goes on after the call.
TEST_F(PreparedFormula, RandomNumbersContinueTheInstancesSequence) {
    const Compiled f(engine.handle, "@RAND*A1");
    EXPECT_EQ(kalven_formula_calls_random(f.formula), 1);
    EXPECT_EQ(kalven_formula_calls_random(Compiled(engine.handle, "+A1").formula), 0);
    Engine twin;  // every instance starts from the same state
    const double a[] = {1, 10, 100, 1000};
    const kalven_column column{0, a, nullptr, nullptr};
    Outputs out(4);
    ASSERT_EQ(kalven_run_rows(engine.handle, f.formula, 4, &column, 1, out.numbers.data(), out.kinds.data()),
              KALVEN_OK);
    for (std::size_t k = 0; k < 4; ++k) {
        kalven_value v;
        ASSERT_EQ(kalven_evaluate(twin.handle, ("@RAND*" + std::to_string(static_cast<int>(a[k]))).c_str(), &v),
                  KALVEN_OK);
        EXPECT_EQ(bits_of(out.numbers[k]), bits_of(v.number)) << k;
    }
    kalven_value next, twins_next;
    ASSERT_EQ(kalven_evaluate(engine.handle, "@RAND", &next), KALVEN_OK);
    ASSERT_EQ(kalven_evaluate(twin.handle, "@RAND", &twins_next), KALVEN_OK);
    EXPECT_EQ(bits_of(next.number), bits_of(twins_next.number));
}

}  // namespace
