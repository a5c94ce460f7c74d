// The complete mode's functions of the host's cells, on a small sheet read
// through a C cell reader: @N, @S, @@, @COLS, @ROWS, @CELL, @CELLPOINTER,
// the lookups, @NPV and @IRR, and the database functions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "support.h"

namespace {

using kalven::testing::bits_of;

// Cells by (column, row), rows from 1, and the reader over them.
struct Sheet {
    std::map<std::pair<std::uint16_t, std::uint16_t>, kalven_cell> cells;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> texts;
    int reads = 0;

    // "A1", "AA10": letters, then the row.
    static std::pair<std::uint16_t, std::uint16_t> at(const std::string& name) {
        std::size_t i = 0;
        unsigned column = 0;
        for (; name[i] >= 'A' && name[i] <= 'Z'; ++i) column = column * 26 + static_cast<unsigned>(name[i] - 'A' + 1);
        return {static_cast<std::uint16_t>(column - 1), static_cast<std::uint16_t>(std::stoi(name.substr(i)))};
    }
    void number(const std::string& name, double d) { cells[at(name)] = kalven_cell{KALVEN_CELL_NUMBER, d, nullptr}; }
    void text(const std::string& name, const std::string& s) {
        texts[at(name)] = s;
        cells[at(name)] = kalven_cell{KALVEN_CELL_STRING, 0, nullptr};
    }
    void special(const std::string& name, kalven_cell_kind kind) { cells[at(name)] = kalven_cell{kind, 0, nullptr}; }
    void clear(const std::string& name) {
        cells.erase(at(name));
        texts.erase(at(name));
    }

    static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
        auto* sheet = static_cast<Sheet*>(context);
        ++sheet->reads;
        const auto it = sheet->cells.find({column, row});
        if (it == sheet->cells.end()) return;
        *out = it->second;
        if (out->kind == KALVEN_CELL_STRING) out->text = sheet->texts[{column, row}].c_str();
    }
};

//      A        B        C       D        ...   J      K         L
//  1   "Name"   "Dept"   "Pay"   "Age"          10     "ten"     1
//  2   "ann"    "sales"  100     30             20     "twenty"  2
//  3   "Bob"    "dev"    250     41             30               3
//  4   "cara"   "dev"    175                    "x"    "skip"
//  5   "Dan"    "sales"  "n/a"   25             40     "forty"   NA
//  6   "\xC4" "da" "ops" 90      52
//
//      N        P    Q    R    S         X
//  1   -1000    1    2    3    4         "C3"
//  2   300      "a"  "b"  "c"  "d"       "address"
//  3   400                               "15-mar-94"
//  4   (empty)                           "2:30 pm"
//  5   500                               "abcB"
Sheet the_sheet() {
    Sheet s;
    const char* const heading[] = {"Name", "Dept", "Pay", "Age"};
    for (int c = 0; c < 4; ++c) s.text(std::string(1, static_cast<char>('A' + c)) + "1", heading[c]);
    const char* const names[] = {"ann", "Bob", "cara", "Dan",
                                 "\xC4"
                                 "da"};
    const char* const depts[] = {"sales", "dev", "dev", "sales", "ops"};
    for (int r = 0; r < 5; ++r) {
        s.text("A" + std::to_string(r + 2), names[r]);
        s.text("B" + std::to_string(r + 2), depts[r]);
    }
    s.number("C2", 100);
    s.number("C3", 250);
    s.number("C4", 175);
    s.text("C5", "n/a");
    s.number("C6", 90);
    s.number("D2", 30);
    s.number("D3", 41);
    s.number("D5", 25);
    s.number("D6", 52);
    s.number("J1", 10);
    s.number("J2", 20);
    s.number("J3", 30);
    s.text("J4", "x");
    s.number("J5", 40);
    s.text("K1", "ten");
    s.text("K2", "twenty");
    s.text("K4", "skip");
    s.text("K5", "forty");
    s.number("L1", 1);
    s.number("L2", 2);
    s.number("L3", 3);
    s.special("L5", KALVEN_CELL_NA);
    s.number("N1", -1000);
    s.number("N2", 300);
    s.number("N3", 400);
    s.number("N5", 500);
    for (int c = 0; c < 4; ++c) {
        s.number(std::string(1, static_cast<char>('P' + c)) + "1", c + 1);
        s.text(std::string(1, static_cast<char>('P' + c)) + "2", std::string(1, static_cast<char>('a' + c)));
    }
    s.text("X1", "C3");
    s.text("X2", "address");
    s.text("X3", "15-mar-94");
    s.text("X4", "2:30 pm");
    s.text("X5", "abcB");
    return s;
}

class CompleteCells : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(engine.created, KALVEN_OK);
        ASSERT_EQ(kalven_set_function_mode(engine.handle, KALVEN_FUNCTIONS_COMPLETE), KALVEN_OK);
        ASSERT_EQ(kalven_set_cell_reader(engine.handle, Sheet::read, &sheet), KALVEN_OK);
    }

    kalven_value value(const std::string& formula) {
        kalven_value v{};
        EXPECT_EQ(kalven_evaluate(engine.handle, formula.c_str(), &v), KALVEN_OK) << formula;
        return v;
    }
    std::string text(const std::string& formula) { return value(formula).text; }

    struct Case {
        const char* formula;
        const char* text;
    };
    void expect_texts(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(text(c.formula), c.text) << c.formula;
    }
    // Each formula gives exactly what the second gives: kind, bits and text.
    void expect_same(std::initializer_list<std::pair<const char*, const char*>> cases) {
        for (const auto& [formula, same] : cases) {
            const kalven_value a = value(formula);
            const kalven_value b = value(same);
            EXPECT_EQ(a.kind, b.kind) << formula;
            EXPECT_EQ(bits_of(a.number), bits_of(b.number)) << formula;
            EXPECT_STREQ(a.text, b.text) << formula;
        }
    }

    kalven::testing::Engine engine;
    Sheet sheet = the_sheet();
};

TEST_F(CompleteCells, CellFunctions) {
    expect_texts({
        {"@N(A1)", "0"},  // a string
        {"@N(C2)", "100"},
        {"@N(C2..D6)", "100"},  // the first cell
        {"@N(D6..C2)", "100"},  // whichever corner is written first
        {"@N(Z99)", "0"},       // empty
        {"@N(L5)", "NA"},
        {"@S(A1)", "Name"},
        {"@S(A2..B3)", "ann"},  // a cell's text as it is
        {"@S(C2)", ""},
        {"@S(Z99)", ""},
        {"@@(\"C2\")", "100"},
        {"@@(\"$c$2\")", "100"},
        {"@@(X1)", "250"},  // the address a cell holds
        {"@@(X1..X2)", "250"},
        {"@@(\"A8192\")", "0"},
        {"@@(A1)", "ERR"},  // "Name" is no address
        {"@@(\"IW1\")", "ERR"},
        {"@@(\"A0\")", "ERR"},
        {"@@(\"A8193\")", "ERR"},
        {"@@(\"A1 \")", "ERR"},
        {"@@(C2)", "ERR"},  // a number
        {"@COLS(A1..D6)", "4"},
        {"@ROWS(D6..A1)", "6"},
        {"@COLS(A1)", "1"},
        {"@ROWS(A1..IV8192)", "8192"},
        {"@CELL(\"address\",B2..D4)", "$B$2"},
        {"@CELL(\"address\",IV8192)", "$IV$8192"},
        {"@CELL(\"row\",B2..D4)", "2"},
        {"@CELL(\"col\",AA10)", "27"},
        {"@CELL(\"contents\",C2)", "100"},
        {"@CELL(\"contents\",A2)", "ann"},
        {"@CELL(\"contents\",Z99)", "0"},
        {"@CELL(\"type\",A1)", "l"},
        {"@CELL(\"type\",C2)", "v"},
        {"@CELL(\"type\",L5)", "v"},
        {"@CELL(\"type\",Z99)", "b"},
        {"@CELL(X2,D6..A1)", "$A$1"},  // the attribute in any case
        {"@CELL(\"format\",A1)", "NA"},
        {"@CELL(\"width\",A1)", "NA"},
        {"@CELL(\"filename\",A1)", "NA"},
        {"@CELL(\"bogus\",A1)", "ERR"},
        {"@CELL(1,A1)", "ERR"},
        {"@CELL(@NA,A1)", "NA"},
        {"@CELLPOINTER(\"address\")", "$A$1"},
        {"@CELLPOINTER(\"row\")", "1"},
        {"@CELLPOINTER(\"col\")", "1"},
        {"@CELLPOINTER(\"contents\")", "Name"},
        {"@CELLPOINTER(\"type\")", "l"},
        {"@CELLPOINTER(\"prefix\")", "NA"},
        {"@CELLPOINTER(5)", "ERR"},
    });
}

// Cell strings are not upper-cased: the text functions see them as they
// are.
TEST_F(CompleteCells, CellTextsAsTheyAre) {
    expect_texts({
        {"@DATEVALUE(X3)", "34408"},
        {"@FIND(\"b\",X5,0)", "3"},  // the formula's "b" is "B"
        {"@EXACT(X5,\"ABCB\")", "0"},
        {"@UPPER(X5)", "ABCB"},
        {"@PROPER(A2)", "Ann"},
        {"@LENGTH(A6)", "3"},
    });
    expect_same({{"@TIMEVALUE(X4)", "@TIME(14,30,0)"}});
}

TEST_F(CompleteCells, Lookups) {
    expect_texts({
        {"@VLOOKUP(25,J1..L5,1)", "twenty"},  // the last key not above 25
        {"@VLOOKUP(10,J1..L5,0)", "10"},
        {"@VLOOKUP(40,J1..L5,1)", "forty"},  // the string key between is passed over
        {"@VLOOKUP(99,J1..L5,2)", "NA"},     // the last row's cell
        {"@VLOOKUP(30,J1..L5,1)", "0"},      // an empty cell
        {"@VLOOKUP(30,L5..J1,2)", "3"},
        {"@VLOOKUP(5,J1..L5,1)", "ERR"},  // below the first key
        {"@VLOOKUP(25,J1..L5,3)", "ERR"},
        {"@VLOOKUP(25,J1..L5,-1)", "ERR"},
        {"@VLOOKUP(\"TWENTY\",K1..L5,1)", "2"},  // a string: equal in the collation
        {"@VLOOKUP(\"FORTY\",K1..L5,0)", "forty"},
        {"@VLOOKUP(\"TWENT\",K1..L5,1)", "ERR"},
        {"@VLOOKUP(\"10\",J1..L5,1)", "ERR"},  // a string finds no number
        {"@VLOOKUP(@NA,J1..L5,1)", "NA"},
        {"@VLOOKUP(25,J1..L5,@ERR)", "ERR"},
        {"@VLOOKUP(25,C2,1)", "ERR"},  // a cell's value is no range
        {"@HLOOKUP(2.5,P1..S2,1)", "b"},
        {"@HLOOKUP(4,P1..S2,1)", "d"},
        {"@HLOOKUP(4,P1..S2,0)", "4"},
        {"@HLOOKUP(0,P1..S2,1)", "ERR"},
        {"@HLOOKUP(4,P1..S2,2)", "ERR"},
        {"@HLOOKUP(\"C\",P2..S2,0)", "c"},
        {"@INDEX(J1..L5,2,0)", "1"},
        {"@INDEX(J1..L5,0,4)", "40"},
        {"@INDEX(L5..J1,0,0)", "10"},  // from the top left corner
        {"@INDEX(J1..L5,2,4)", "NA"},
        {"@INDEX(J1..L5,1,2)", "0"},
        {"@INDEX(J1..L5,3,0)", "ERR"},
        {"@INDEX(J1..L5,0,5)", "ERR"},
        {"@INDEX(J1..L5,-1,0)", "ERR"},
        {"@INDEX(J1..L5,\"0\",0)", "ERR"},
    });
    // Under the ASCII sort order, letter case counts.
    struct kalven_settings s;
    ASSERT_EQ(kalven_settings(engine.handle, &s), KALVEN_OK);
    s.sort_order = KALVEN_SORT_ASCII;
    ASSERT_EQ(kalven_set_settings(engine.handle, &s), KALVEN_OK);
    EXPECT_EQ(text("@VLOOKUP(\"TWENTY\",K1..L5,1)"), "ERR");
}

TEST_F(CompleteCells, CashFlows) {
    sheet.number("F1", 8);
    sheet.number("F2", 16);
    sheet.number("F4", 64);  // F3 empty: a period without payment
    expect_texts({
        {"@NPV(1,F1..F4)", "12"},  // 8/2 + 16/4 + 0/8 + 64/16
        {"@NPV(0,N2..N5)", "1200"},
        {"@NPV(0.1,N2..N5)", "944.81251281"},
        {"@NPV(0.1,Z1..Z3)", "0"},
        {"@NPV(0.1,C2..C5)", "429.00075131"},  // "n/a" is 0
        {"@NPV(-1,N2..N5)", "ERR"},
        {"@NPV(0.1,K1..L5)", "NA"},
        {"@NPV(0.1,A1..A2)", "0"},
        {"@NPV(\"0.1\",N2..N5)", "ERR"},
        {"@NPV(0.1,N2)", "ERR"},  // a single cell is no range
        {"@NPV(0.1,5)", "ERR"},   // no range
        {"@NPV(@NA,N2..N5)", "NA"},
        {"@IRR(0.1,N1..N5)", "0.0748272328"},
        {"@IRR(0,N1..N5)", "0.0748272328"},
        {"@IRR(0.1,F1..F4)", "ERR"},  // no rate makes these payments sum to 0
        {"@IRR(0.1,K1..L5)", "NA"},
        {"@IRR(\"G\",N1..N5)", "ERR"},
    });
    sheet.number("G1", -100);
    sheet.number("G3", 121);
    expect_texts({{"@IRR(0.5,G1..G3)", "0.1"}, {"@IRR(-0.5,G1..G3)", "0.1"}});
}

// The database functions: each is its list function over the field of the
// records the criteria take, in walk order.
TEST_F(CompleteCells, DatabaseFunctions) {
    const auto criteria = [&](std::initializer_list<std::pair<const char*, const char*>> cells) {
        for (const char* name : {"G1", "G2", "G3", "H1", "H2", "H3", "I1", "I2"}) sheet.clear(name);
        for (const auto& [name, text] : cells) {
            if (text[0] == '#') {
                sheet.number(name, std::stod(text + 1));
            } else {
                sheet.text(name, text);
            }
        }
    };
    criteria({{"G1", "Dept"}, {"G2", "dev"}});
    expect_same({
        {"@DSUM(A1..D6,2,G1..G2)", "@SUM(250,175)"},
        {"@DSUM(D6..A1,2,G2..G1)", "@SUM(250,175)"},
        {"@DAVG(A1..D6,2,G1..G2)", "@AVG(250,175)"},
        {"@DCOUNT(A1..D6,3,G1..G2)", "1"},  // cara's age is empty
        {"@DMIN(A1..D6,2,G1..G2)", "@MIN(250,175)"},
        {"@DMAX(A1..D6,2,G1..G2)", "@MAX(250,175)"},
        {"@DVAR(A1..D6,2,G1..G2)", "@VAR(250,175)"},
        {"@DSTD(A1..D6,2,G1..G2)", "@STD(250,175)"},
        {"@DSUM(A1..D6,0,G1..G2)", "@SUM(\"Bob\",\"cara\")"},
        {"@DCOUNT(A1..D6,0,G1..G2)", "2"},
    });
    criteria({{"G1", "Dept"}, {"G2", "sales"}});
    expect_same({
        {"@DSUM(A1..D6,2,G1..G2)", "100"},
        {"@DAVG(A1..D6,2,G1..G2)", "@AVG(100,\"n/a\")"},  // a string counts 0
        {"@DCOUNT(A1..D6,2,G1..G2)", "2"},
    });
    criteria({{"G1", "Dept"}, {"G2", "DEV"}});  // the collation: letter case does not count
    expect_same({{"@DSUM(A1..D6,2,G1..G2)", "425"}});
    criteria({{"G1", "Dept"}, {"G2", "dev"}, {"G3", "ops"}});  // either row
    expect_same({{"@DSUM(A1..D6,2,G1..G3)", "@SUM(250,175,90)"}});
    criteria({{"G1", "Dept"}, {"G2", "dev"}, {"H1", "Pay"}, {"H2", "#250"}});  // both cells of a row
    expect_same({{"@DSUM(A1..D6,3,G1..H2)", "41"}});
    criteria({{"G1", "Pay"}, {"G2", "#100"}, {"H1", "Name"}});  // any fields, any order
    expect_same({{"@DSUM(A1..D6,3,G1..H2)", "30"}});
    criteria({{"G1", "Name"}, {"G2", "?OB"}});
    expect_same({{"@DSUM(A1..D6,2,G1..G2)", "250"}});
    criteria({{"G1", "Name"}, {"G2", "C*"}});
    expect_same({{"@DSUM(A1..D6,2,G1..G2)", "175"}});
    criteria({{"G1", "Name"}, {"G2", "*"}});
    expect_same({{"@DCOUNT(A1..D6,0,G1..G2)", "5"}});
    criteria({{"G1", "Name"}, {"G2", "AEDA"}});  // 0xC4 is "Ae" in the collation
    expect_same({{"@DSUM(A1..D6,2,G1..G2)", "90"}});
    criteria({{"G1", "Name"}, {"G2", "A*N"}});  // "*" ends a pattern only at its end
    expect_same({{"@DCOUNT(A1..D6,0,G1..G2)", "0"}});
    criteria({{"G1", "Dept"}, {"G2", "~dev"}});
    expect_same({{"@DSUM(A1..D6,2,G1..G2)", "@SUM(100,\"n/a\",90)"}});
    criteria({{"G1", "Age"}, {"G2", "~x"}});  // not a string: "~" takes it
    expect_same({{"@DCOUNT(A1..D6,0,G1..G2)", "5"}});
    criteria({{"G1", "Dept"}, {"H1", "Pay"}});  // a row of empty cells takes every record
    expect_same({{"@DSUM(A1..D6,2,G1..H2)", "@SUM(100,250,175,\"n/a\",90)"},
                 {"@DSUM(A1..D6,2,G1..H1)", "@SUM(100,250,175,\"n/a\",90)"}});
    criteria({{"G1", "Dept"}, {"G2", "none"}});  // no record taken
    expect_same({
        {"@DSUM(A1..D6,2,G1..G2)", "0"},
        {"@DCOUNT(A1..D6,2,G1..G2)", "0"},
        {"@DAVG(A1..D6,2,G1..G2)", "@ERR"},
        {"@DMIN(A1..D6,2,G1..G2)", "@ERR"},
        {"@DMAX(A1..D6,2,G1..G2)", "@ERR"},
        {"@DVAR(A1..D6,2,G1..G2)", "@ERR"},
        {"@DSTD(A1..D6,2,G1..G2)", "@ERR"},
    });
    criteria({{"G1", "Dept"}, {"G2", "dev"}, {"H1", "Salary"}});  // no such field
    expect_same({{"@DSUM(A1..D6,2,G1..H2)", "@ERR"}});
    criteria({{"G1", "Dept"}, {"G2", "dev"}, {"H1", "#5"}});  // a name that is no string
    expect_same({{"@DSUM(A1..D6,2,G1..H2)", "@ERR"}});
    criteria({{"G1", "Dept"}, {"G2", "dev"}});
    expect_same({
        {"@DSUM(A1..D6,4,G1..G2)", "@ERR"},  // the offset past the last field
        {"@DSUM(A1..D6,-1,G1..G2)", "@ERR"},
        {"@DSUM(A1..D6,@NA,G1..G2)", "@NA"},
        {"@DSUM(A1..D6,\"2\",G1..G2)", "@ERR"},
        {"@DSUM(5,2,G1..G2)", "@ERR"},
    });
    sheet.special("C4", KALVEN_CELL_ERR);
    expect_same({{"@DSUM(A1..D6,2,G1..G2)", "@ERR"}, {"@DCOUNT(A1..D6,2,G1..G2)", "2"}});
}

// Without a cell reader every range is NA, and so are the functions of
// cells; @CELLPOINTER answers what the current cell alone tells.
TEST(CompleteCellsWithoutReader, RangesStayNa) {
    kalven::testing::Engine engine;
    ASSERT_EQ(kalven_set_function_mode(engine.handle, KALVEN_FUNCTIONS_COMPLETE), KALVEN_OK);
    for (const char* formula :
         {"@COLS(A1..B2)", "@ROWS(A1..B2)", "@N(A1)", "@S(A1)", "@@(\"A1\")", "@CELL(\"address\",A1)",
          "@VLOOKUP(1,A1..B2,1)", "@INDEX(A1..B2,0,0)", "@NPV(0.1,A1..A3)", "@IRR(0.1,A1..A3)",
          "@DSUM(A1..B3,1,C1..C2)", "@CELLPOINTER(\"contents\")", "@CELLPOINTER(\"type\")"}) {
        EXPECT_EQ(engine.calc(formula), "NA") << formula;
    }
    EXPECT_EQ(engine.calc("@CELLPOINTER(\"address\")"), "$A$1");
    EXPECT_EQ(engine.calc("@CELLPOINTER(\"col\")"), "1");
    EXPECT_EQ(engine.calc("@@(\"B0\")"), "ERR");
}

}  // namespace
