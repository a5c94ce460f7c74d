// Sheets through the C interface: the entry rule, recalculation, cycles,
// range names, batches, CSV and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "sheet_support.h"

namespace kalven::testing {
namespace {

// Drives sheets through the C interface, mostly with the TestSheet helper, and checks the values,
// kinds, texts and result codes that come back. The tests go from single entries over
// recalculation, names and CSV to refused input, a very long chain and several threads. Most enter
// cells, change one and read its dependents, so a later expectation often rests on the entries
// made before it in the same test. Where the engine alone defines the right answer, a bare
// instance made with CE16CREATEINSTANCE supplies it.
TEST(SheetEntry, TextsAreTakenAsAUserTypesThem) {
    struct Case {
        const char* typed;
        kalven_kind kind;
        const char* value;  // the value's text
        const char* entry;  // what kalven_sheet_formula_text gives back
    };
    // A plain number comes back in its normal form, so +7 gives 7 and 50% gives 0.5, while a
    // formula keeps its text, as +1+2 does. A leading ', " or ^ marks a text and is not part of
    // the value. The entry carries an apostrophe just where the text would otherwise be read as
    // something else: "12 gives back '12, but ^centre gives centre.
    const Case cases[] = {
        {"12", KALVEN_NUMBER, "12", "12"},
        {"-1.5", KALVEN_NUMBER, "-1.5", "-1.5"},
        {"+7", KALVEN_NUMBER, "7", "7"},
        {".5", KALVEN_NUMBER, "0.5", "0.5"},
        {"50%", KALVEN_NUMBER, "0.5", "0.5"},
        {"1E5", KALVEN_NUMBER, "100000", "100000"},
        {"+1+2", KALVEN_NUMBER, "3", "+1+2"},
        {"1+2", KALVEN_STRING, "1+2", "1+2"},
        {"2024-01-05", KALVEN_STRING, "2024-01-05", "2024-01-05"},
        {"-A1", KALVEN_NUMBER, "0", "-A1"},
        {"(2)*3", KALVEN_NUMBER, "6", "(2)*3"},
        {"@sum(1,2)", KALVEN_NUMBER, "3", "@sum(1,2)"},
        {"#NOT#0", KALVEN_NUMBER, "1", "#NOT#0"},
        {"$A$1+4", KALVEN_NUMBER, "4", "$A$1+4"},
        {"'+A1", KALVEN_STRING, "+A1", "'+A1"},
        {"\"12", KALVEN_STRING, "12", "'12"},
        {"^centre", KALVEN_STRING, "centre", "centre"},
        {"'", KALVEN_STRING, "", "'"},
        {"abc", KALVEN_STRING, "abc", "abc"},
        {" 12", KALVEN_STRING, " 12", " 12"},
        {"=A1", KALVEN_STRING, "=A1", "=A1"},
        {"12abc", KALVEN_STRING, "12abc", "12abc"},
        {"", KALVEN_EMPTY, "", ""},
    };
    for (const Case& c : cases) {
        TestSheet sheet;
        // Fills the cell first, so that the case with the empty text shows a cell being cleared
        // and not one that was never used.
        EXPECT_EQ(sheet.enter("C3", "x"), KALVEN_OK);
        EXPECT_EQ(sheet.enter("C3", c.typed), KALVEN_OK) << c.typed;
        const kalven_value v = sheet.value("C3");
        EXPECT_EQ(v.kind, c.kind) << c.typed;
        EXPECT_STREQ(v.text, c.value) << c.typed;
        EXPECT_EQ(sheet.entry("C3"), c.entry) << c.typed;
        // The entry makes the same cell again.
        EXPECT_EQ(sheet.enter("D4", sheet.entry("C3")), KALVEN_OK);
        EXPECT_EQ(sheet.value("D4").kind, c.kind) << c.typed;
        EXPECT_STREQ(sheet.value("D4").text, v.text) << c.typed;
    }
    // The explicit calls take no rule; an empty cell is of kind 0.
    static_assert(KALVEN_EMPTY == 0 && KALVEN_NUMBER == 1 && KALVEN_STRING == 2 && KALVEN_NA == 3 && KALVEN_ERR == 4);
    TestSheet sheet;
    // Stores the characters as they are, so +A2 is no formula here. Its entry gains an apostrophe,
    // without which entering it again would make one.
    EXPECT_EQ(kalven_sheet_set_string(sheet.get(), 0, 1, "+A2"), KALVEN_OK);
    EXPECT_EQ(sheet.text("A1"), "+A2");
    EXPECT_EQ(sheet.entry("A1"), "'+A2");
    // Needs no leading sign, unlike enter(), which takes 1+2 for a text.
    EXPECT_EQ(kalven_sheet_set_formula(sheet.get(), 0, 2, "2*3", nullptr), KALVEN_OK);
    EXPECT_EQ(sheet.text("A2"), "6");
    // The sign of the zero does not show in the entry.
    EXPECT_EQ(kalven_sheet_set_number(sheet.get(), 0, 3, -0.0), KALVEN_OK);
    EXPECT_EQ(sheet.entry("A3"), "0");
    EXPECT_EQ(kalven_sheet_clear(sheet.get(), 0, 3), KALVEN_OK);
    EXPECT_EQ(sheet.value("A3").kind, KALVEN_EMPTY);
    // Numbers come back as the same double.
    for (const double d : {0.1, 1.0 / 3, 2.5e-7, 123456789.125, -9.999999999999999e98, 1e-99, 1e15, 4.35e-5}) {
        // Goes from the double to its entry and back through enter(). This holds only if the entry
        // has enough digits: a double such as 1/3 can need 17 of them.
        ASSERT_EQ(kalven_sheet_set_number(sheet.get(), 1, 1, d), KALVEN_OK);
        ASSERT_EQ(sheet.enter("B2", sheet.entry("B1")), KALVEN_OK);
        EXPECT_EQ(bits_of(sheet.value("B2").number), bits_of(d)) << sheet.entry("B1");
    }
}

TEST(SheetEntry, EveryFormulaIsCompiledAtItsOwnCell) {
    TestSheet sheet;
    sheet.enter("A4", "10");
    // An address without $ is relative to the formula's cell, so compiling it for another cell
    // would make it read a different one.
    sheet.enter("B5", "+A4+1");  // reads A4, one up and one left
    EXPECT_EQ(sheet.text("B5"), "11");
    sheet.enter("C6", "+B5*2");
    EXPECT_EQ(sheet.text("C6"), "22");
    sheet.enter("A4", "20");
    EXPECT_EQ(sheet.text("B5"), "21");
    EXPECT_EQ(sheet.text("C6"), "42");
    sheet.enter("D1", "@SUM(A1..C6)");
    // 20 in A4, 21 in B5 and 42 in C6 make 83.
    EXPECT_EQ(sheet.text("D1"), "83");
}

TEST(SheetRecalculation, ChangesReachWhatDependsOnThem) {
    TestSheet sheet;
    sheet.enter("A1", "1");
    sheet.enter("A2", "+A1+1");
    sheet.enter("A3", "+A2+A1");
    sheet.enter("B1", "@SUM(A1..A3)");
    // Counts A1 to A3 now, and a fourth cell once A9 holds a text, since texts are counted too.
    sheet.enter("B2", "@COUNT(A1..A9)");
    EXPECT_EQ(sheet.text("B1"), "6");
    // A2 becomes 11 and A3 becomes 11 + 10 = 21, so the sum in B1 is 10 + 11 + 21 = 42.
    sheet.enter("A1", "10");
    EXPECT_EQ(sheet.text("A3"), "21");
    EXPECT_EQ(sheet.text("B1"), "42");
    sheet.enter("A9", "'text");
    EXPECT_EQ(sheet.text("B2"), "4");
    // A formula's string value is read as a string.
    sheet.enter("C1", "+\"ab\"&A9");
    sheet.enter("C2", "@LENGTH(C1)");
    EXPECT_EQ(sheet.text("C1"), "ABtext");  // a formula's strings are upper-cased, a cell's are not
    EXPECT_EQ(sheet.value("C1").kind, KALVEN_STRING);
    // Replacing a formula by a number, and clearing a cell.
    sheet.enter("A2", "5");
    // A2 is now the constant 5 and no longer follows A1: 5 + 10 = 15.
    EXPECT_EQ(sheet.text("A3"), "15");
    const CellPosition a1 = TestSheet::at("A1");
    EXPECT_EQ(kalven_sheet_clear(sheet.get(), a1.column, a1.row), KALVEN_OK);
    // The cleared A1 counts as 0, so A3 is 5 + 0 and B1 is 5 + 5 = 10.
    EXPECT_EQ(sheet.text("A3"), "5");
    EXPECT_EQ(sheet.text("B1"), "10");
    // The text of a formula's value is the engine's, not the double's.
    sheet.enter("D1", "+1/3");
    kalven_value direct;
    uint16_t handle;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_OK);
    // Evaluates the same formula without a sheet, which gives the text and the bits to expect.
    ASSERT_EQ(kalven_evaluate(handle, "+1/3", &direct), KALVEN_OK);
    CE16DESTROYINSTANCE(handle);
    EXPECT_STREQ(sheet.value("D1").text, direct.text);
    EXPECT_EQ(bits_of(sheet.value("D1").number), bits_of(direct.number));
}

TEST(SheetRecalculation, CyclesAndTheirDependentsAreErrUntilBroken) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> cells;
        // What cycles() gives: the cells on the cycle, without those that merely read it.
        const char* on_cycle;
        // The cells on the cycle and their readers. All are ERR before the breaking entry and none
        // is after it.
        std::vector<const char*> erroneous;
        // The cell and the new entry that open the cycle.
        std::pair<const char*, const char*> breaking;
    };
    // The readers are chosen so that plain evaluation could hide the error: @ISERR(A1) and
    // @COUNT(A1..B1) could give numbers, yet they must be ERR. In the third case A2 lies inside
    // the range it sums, and the narrower range A1..A1 frees it.
    const Case cases[] = {
        {"itself", {{"A1", "+A1+1"}, {"B1", "@ISERR(A1)"}}, "A1", {"A1", "B1"}, {"A1", "3"}},
        {"two cells",
         {{"A1", "+B1"}, {"B1", "+A1"}, {"C1", "@COUNT(A1..B1)"}},
         "A1 B1",
         {"A1", "B1", "C1"},
         {"B1", "2"}},
        {"through a range",
         {{"A1", "1"}, {"A2", "@SUM(A1..A3)"}, {"B1", "+A2"}},
         "A2",
         {"A2", "B1"},
         {"A2", "@SUM(A1..A1)"}},
        {"a ring of three",
         {{"A1", "+C1"}, {"B1", "+A1"}, {"C1", "+B1"}, {"D1", "+C1*0"}},
         "A1 B1 C1",
         {"A1", "B1", "C1", "D1"},
         {"B1", "7"}},
    };
    for (const Case& c : cases) {
        TestSheet sheet;
        for (const auto& [cell, text] : c.cells) sheet.enter(cell, text);
        EXPECT_EQ(sheet.cycles(), c.on_cycle) << c.name;
        for (const char* cell : c.erroneous) EXPECT_EQ(sheet.value(cell).kind, KALVEN_ERR) << c.name << " " << cell;
        sheet.enter(c.breaking.first, c.breaking.second);
        EXPECT_EQ(sheet.cycles(), "") << c.name;
        for (const char* cell : c.erroneous) EXPECT_NE(sheet.value(cell).kind, KALVEN_ERR) << c.name << " " << cell;
    }
    // The values come back: the ring broken at B1 = 7 gives C1 = 7, A1 = 7.
    TestSheet ring;
    ring.enter("A1", "+C1");
    ring.enter("B1", "+A1");
    ring.enter("C1", "+B1+1");
    ring.enter("E1", "10");
    ring.enter("D1", "+C1+E1");
    EXPECT_EQ(ring.value("D1").kind, KALVEN_ERR);
    ring.enter("E1", "20");  // D1 is evaluated again and still reads the cycle
    EXPECT_EQ(ring.value("D1").kind, KALVEN_ERR);
    ring.enter("B1", "7");
    // C1 is 7 + 1 = 8, A1 reads C1 and is 8 too, and D1 is 8 + 20 = 28.
    EXPECT_EQ(ring.text("C1"), "8");
    EXPECT_EQ(ring.text("A1"), "8");
    EXPECT_EQ(ring.text("D1"), "28");
}

TEST(SheetRecalculation, BatchesRecalculateAtTheCommitAndBeforeReads) {
    TestSheet sheet;
    ASSERT_EQ(kalven_sheet_begin(sheet.get()), KALVEN_OK);
    ASSERT_EQ(kalven_sheet_begin(sheet.get()), KALVEN_OK);  // nested
    // The formula goes in before the cell it reads; inside a batch as outside it, the order of
    // entries does not matter to the result.
    sheet.enter("A2", "+A1*2");
    sheet.enter("A1", "4");
    EXPECT_EQ(sheet.text("A2"), "8");  // a read inside the batch is current
    sheet.enter("A1", "5");
    // Ends the inner batch. Each begin needs a commit of its own, so the second one closes the
    // outer batch and a third is refused.
    EXPECT_EQ(kalven_sheet_commit(sheet.get()), KALVEN_OK);
    EXPECT_EQ(kalven_sheet_commit(sheet.get()), KALVEN_OK);
    EXPECT_EQ(sheet.text("A2"), "10");
    EXPECT_EQ(kalven_sheet_commit(sheet.get()), KALVEN_NOT_A_FORMULA);  // no batch open
}

TEST(SheetRecalculation, VolatileCellsChangeAtEveryRecalculation) {
    TestSheet sheet;
    sheet.enter("A1", "@RAND");
    // Reads the volatile A1 but cancels it with * 0, which gives a value that can be checked: 4
    // once A3 is 4.
    sheet.enter("A2", "+A1*0+A3");
    const double first = sheet.value("A1").number;
    EXPECT_EQ(sheet.value("A1").number, first);  // reading recalculates nothing
    sheet.enter("B9", "1");                      // a change anywhere
    EXPECT_NE(sheet.value("A1").number, first);
    sheet.enter("A3", "4");
    EXPECT_EQ(sheet.text("A2"), "4");
}

TEST(SheetRecalculation, EveryFunctionIsComputedUnlessTheModeSaysOtherwise) {
    TestSheet sheet;
    sheet.enter("B1", "7");
    sheet.enter("A1", "@LEFT(\"ABC\",1)");
    sheet.enter("B5", "@CELLPOINTER(\"address\")");  // the formula's own cell
    // B1 stands in a string here, so the formula's addresses do not show that it reads B1. Being
    // volatile, it still follows the change from 7 to 8: 14, then 16.
    sheet.enter("A3", "@@(\"B1\")*2");               // reads B1 by its name: volatile
    EXPECT_EQ(sheet.text("A1"), "A");
    EXPECT_EQ(sheet.text("B5"), "$B$5");
    EXPECT_EQ(sheet.text("A3"), "14");
    sheet.enter("B1", "8");
    EXPECT_EQ(sheet.text("A3"), "16");
    // The change of mode reaches formulas already entered, without entering them again, and the
    // change back restores their values.
    EXPECT_EQ(kalven_sheet_set_function_mode(sheet.get(), KALVEN_FUNCTIONS_FAITHFUL), KALVEN_OK);
    EXPECT_EQ(sheet.value("A1").kind, KALVEN_NA);
    EXPECT_EQ(sheet.value("A3").kind, KALVEN_NA);
    EXPECT_EQ(kalven_sheet_set_function_mode(sheet.get(), KALVEN_FUNCTIONS_COMPLETE), KALVEN_OK);
    EXPECT_EQ(sheet.text("A1"), "A");
}

TEST(SheetNames, NamesStandForTheirAddressesMadeAbsolute) {
    TestSheet sheet;
    sheet.enter("B7", "0.5");
    sheet.enter("B8", "0.25");
    // Puts 10, 20 and 30 into A1 to A3, so SALES sums to 60.
    for (int row = 1; row <= 3; ++row) sheet.enter("A" + std::to_string(row), std::to_string(row * 10));
    // Neither the name nor its address depends on case: Rate and b7 serve RATE, rate and B7 alike.
    EXPECT_EQ(kalven_sheet_define_name(sheet.get(), "Rate", "b7"), KALVEN_OK);
    EXPECT_EQ(kalven_sheet_define_name(sheet.get(), "SALES", "A1..$A$3"), KALVEN_OK);
    sheet.enter("C1", "+RATE*2");
    sheet.enter("C2", "@SUM(sales)+rate");
    sheet.enter("D9", "+rate");  // the same cell from anywhere
    EXPECT_EQ(sheet.text("C1"), "1");
    EXPECT_EQ(sheet.text("C2"), "60.5");
    EXPECT_EQ(sheet.text("D9"), "0.5");
    // Changes the cell behind the name, not the name: C1 depends on B7 through RATE and becomes 2
    // * 2 = 4.
    sheet.enter("B7", "2");
    EXPECT_EQ(sheet.text("C1"), "4");
    // Redefined: the formulas that use it are compiled again.
    EXPECT_EQ(kalven_sheet_define_name(sheet.get(), "RATE", "B8"), KALVEN_OK);
    // RATE now means B8 with 0.25, so C1 is 0.25 * 2 and C2 is 60 + 0.25.
    EXPECT_EQ(sheet.text("C1"), "0.5");
    EXPECT_EQ(sheet.text("C2"), "60.25");
    // Deleted: ERR, with a diagnosis; defined again, back.
    EXPECT_EQ(kalven_sheet_define_name(sheet.get(), "RATE", nullptr), KALVEN_OK);
    EXPECT_EQ(sheet.value("C1").kind, KALVEN_ERR);
    kalven_diagnosis why;
    // Column 2, row 1 is C1. Its reason is filled while the name is missing and empty again once
    // the formula compiles.
    ASSERT_EQ(kalven_sheet_diagnosis(sheet.get(), 2, 1, &why), KALVEN_OK);
    EXPECT_STRNE(why.reason, "");
    EXPECT_EQ(kalven_sheet_define_name(sheet.get(), "RATE", nullptr), KALVEN_NOT_A_FORMULA);  // none left
    EXPECT_EQ(kalven_sheet_define_name(sheet.get(), "rate", "B7"), KALVEN_OK);
    // B7 still holds 2 from before, hence 4 and not the 1 of the start.
    EXPECT_EQ(sheet.text("C1"), "4");
    ASSERT_EQ(kalven_sheet_diagnosis(sheet.get(), 2, 1, &why), KALVEN_OK);
    EXPECT_STREQ(why.reason, "");
    // A formula entered before its name compiles once the name is there.
    EXPECT_EQ(sheet.enter("E1", "+LATER+1"), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_sheet_define_name(sheet.get(), "LATER", "A1"), KALVEN_OK);
    EXPECT_EQ(sheet.text("E1"), "11");
    EXPECT_EQ(sheet.enter("E2", "+A_1+_2"), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_sheet_define_name(sheet.get(), "a_1", "A2"), KALVEN_OK);
    EXPECT_EQ(kalven_sheet_define_name(sheet.get(), "_2", "A3"), KALVEN_OK);
    // Two names were missing, and the formula compiles once both are defined: 20 from A2 and 30
    // from A3.
    EXPECT_EQ(sheet.text("E2"), "50");
}

TEST(SheetNames, OnlyWordsThatAreNoAddressOrNumberAreNames) {
    uint16_t h;
    ASSERT_EQ(CE16CREATEINSTANCE(&h), KALVEN_OK);
    // ABC1 may be a name because three letters are no column, and a name may have up to 15
    // characters, the length of the sixth.
    for (const char* name : {"RATE", "TAX2023", "_X", "a", "ABC1", "abcdefghijklmno", "X_1"}) {
        EXPECT_EQ(kalven_define_name(h, name, "B7"), KALVEN_OK) << name;
    }
    // These are addresses (AB12, A1, iv8192), begin with an address or a digit (Q1SALES, 2X), hold
    // a character that names do not take, or are empty or one character too long at 16.
    for (const char* name : {"Q1SALES", "AB12", "A1", "iv8192", "2X", "", "abcdefghijklmnop", "RA TE", "R-1", "$A"}) {
        EXPECT_EQ(kalven_define_name(h, name, "B7"), KALVEN_NOT_A_FORMULA) << name;
    }
    // A reference must be one whole address or range: no missing or zero row, no column beyond IV,
    // no trailing blank, no expression, no half range and no other name.
    for (const char* reference : {"", "B", "B0", "IW1", "B7 ", "B7+1", "A1..", "RATE2"}) {
        EXPECT_EQ(kalven_define_name(h, "OTHER", reference), KALVEN_NOT_A_FORMULA) << reference;
    }
    EXPECT_EQ(kalven_define_name(h, nullptr, "B7"), KALVEN_NOT_A_FORMULA);
    // 0 is no instance, which has a result code of its own.
    EXPECT_EQ(kalven_define_name(0, "RATE", "B7"), KALVEN_NO_INSTANCE);
    // The bytecode is the absolute address's.
    ASSERT_EQ(kalven_define_name(h, "SALES", "A12..a1"), KALVEN_OK);
    // Cuts the buffer to the length written, so that comparing two results compares code alone and
    // not the unused rest.
    const auto bytecode = [h](const char* text) {
        std::vector<std::uint8_t> bytes(KALVEN_BYTECODE_SIZE);
        std::size_t length = 0;
        EXPECT_EQ(kalven_bytecode(h, text, bytes.data(), bytes.size(), &length), KALVEN_OK) << text;
        bytes.resize(length);
        return bytes;
    };
    EXPECT_EQ(bytecode("+rate*2"), bytecode("+$B$7*2"));
    EXPECT_EQ(bytecode("1+2*RATE-(3+rate)/4"), bytecode("1+2*$B$7-(3+$B$7)/4"));  // amid arithmetic runs
    // The ! before a name leaves no trace in the bytecode.
    EXPECT_EQ(bytecode("@SUM(SALES)+!RATE"), bytecode("@SUM($A$12..$A$1)+$B$7"));
    EXPECT_EQ(bytecode("@SUM(RATE)"), bytecode("@SUM($B$7)"));  // a demanded range too
    EXPECT_EQ(bytecode("@COUNT(A1..B2)"), bytecode("@COUNT(A1..B2)"));
    kalven_diagnosis why;
    EXPECT_EQ(kalven_diagnose(h, "+RATE(1)", &why), KALVEN_NOT_A_FORMULA);  // a cell's name ends as a cell does
    // The longer word is looked up whole and not cut down to the RATE that exists.
    EXPECT_EQ(kalven_diagnose(h, "+RATES", &why), KALVEN_NOT_A_FORMULA);    // no such name
    EXPECT_EQ(kalven_diagnose(h, "+B7", &why), KALVEN_OK);
    CE16DESTROYINSTANCE(h);
}

TEST(SheetCsv, RoundTripsOfValuesAndEntries) {
    TestSheet sheet;
    // Mixes both line ends, a comma, doubled quotes and a line break inside quoted fields, an
    // empty field and one that begins with =. The last record has three fields where the others
    // have four.
    const std::string csv =
        "1,+A1*2,text,\"a,b\"\r\n"
        "'+A1,\"say \"\"hi\"\"\",,=A1+1\n"
        "2024-01-05,@SUM(A1..B1),\"two\nlines\"\n";
    kalven_csv_report report;
    ASSERT_EQ(kalven_sheet_read_csv(sheet.get(), csv.data(), csv.size(), &report), KALVEN_OK);
    EXPECT_EQ(report.records, 3u);
    // The field =A1+1 stays a text but is counted, and that count is what brings the hint.
    EXPECT_EQ(report.equals_fields, 1u);
    EXPECT_EQ(report.uncompiled, 0u);
    EXPECT_STREQ(report.hint, "formulas begin with + or @");
    // The values are written with plain line feeds and with all records filled up to four fields,
    // so the last one ends in a comma. '+A1 appears without its apostrophe, and @SUM(A1..B1) as 1
    // + 2 = 3.
    EXPECT_EQ(sheet.csv(KALVEN_CSV_VALUES),
              "1,2,text,\"a,b\"\n"
              "+A1,\"say \"\"hi\"\"\",,=A1+1\n"
              "2024-01-05,3,\"two\nlines\",\n");
    // Here the apostrophe of '+A1 has to stay, or reading the text back would turn it into a
    // formula.
    const std::string entries = sheet.csv(KALVEN_CSV_FORMULAS);
    EXPECT_EQ(entries,
              "1,+A1*2,text,\"a,b\"\n"
              "'+A1,\"say \"\"hi\"\"\",,=A1+1\n"
              "2024-01-05,@SUM(A1..B1),\"two\nlines\",\n");
    TestSheet again;
    ASSERT_EQ(kalven_sheet_read_csv(again.get(), entries.data(), entries.size(), &report), KALVEN_OK);
    // Writing, reading and writing again must change nothing, in the entries as in the values.
    EXPECT_EQ(again.csv(KALVEN_CSV_FORMULAS), entries);
    EXPECT_EQ(again.csv(KALVEN_CSV_VALUES), sheet.csv(KALVEN_CSV_VALUES));
    // No "=" field, no hint; an empty sheet is no text.
    const std::string plain = "1,2\n";
    ASSERT_EQ(kalven_sheet_read_csv(again.get(), plain.data(), plain.size(), &report), KALVEN_OK);
    EXPECT_STREQ(report.hint, "");
    TestSheet empty;
    EXPECT_EQ(empty.csv(KALVEN_CSV_VALUES), "");
}

TEST(SheetCsv, TextThatIsNoCsvEntersNothing) {
    std::string too_wide;
    // 257 commas separate 258 fields, and a sheet has 256 columns.
    for (int i = 0; i < 257; ++i) too_wide += "1,";
    std::string too_long;
    // One record more than the 8192 rows of a sheet.
    for (int i = 0; i < 8193; ++i) too_long += "1\n";
    // The first three are a quote never closed, a quote inside an unquoted field and text after a
    // closing quote. The last holds a zero byte and needs its length of 5 given, since a string
    // built from the literal alone would end at that byte.
    const std::string bad[] = {"1,\"open\n", "1,a\"b\n", "\"x\"y,1\n", too_wide, too_long, std::string("1,\0,2", 5)};
    for (const std::string& text : bad) {
        TestSheet sheet;
        EXPECT_EQ(kalven_sheet_read_csv(sheet.get(), text.data(), text.size(), nullptr), KALVEN_NOT_A_FORMULA);
        // Starting from 9 shows that the call really writes the zeros.
        std::uint16_t columns = 9, rows = 9;
        EXPECT_EQ(kalven_sheet_extent(sheet.get(), &columns, &rows), KALVEN_OK);
        // Even too_long, whose first 8192 records would fit, must leave no cell behind.
        EXPECT_EQ(columns + rows, 0);
    }
    // The widest and longest sheet fits; a formula that does not compile is counted.
    std::string full;
    // 255 fields and the formula that does not compile fill the 256 columns of row 1. The loop
    // adds the empty rows 2 to 8191, and 7 stands in row 8192 without a line end.
    for (int i = 0; i < 255; ++i) full += "1,";
    full += "+A1*\n";
    for (int i = 2; i < 8192; ++i) full += "\n";
    full += "7";
    TestSheet sheet;
    kalven_csv_report report;
    ASSERT_EQ(kalven_sheet_read_csv(sheet.get(), full.data(), full.size(), &report), KALVEN_OK);
    EXPECT_EQ(report.records, 8192u);
    // A formula that does not compile is no error of the text: the call succeeds and the cell is
    // kept.
    EXPECT_EQ(report.uncompiled, 1u);
    std::uint16_t columns, rows;
    EXPECT_EQ(kalven_sheet_extent(sheet.get(), &columns, &rows), KALVEN_OK);
    EXPECT_EQ(columns, 256);
    EXPECT_EQ(rows, 8192);
    EXPECT_EQ(sheet.text("A8192"), "7");
}

TEST(SheetBadInput, RefusedArgumentsChangeNothing) {
    TestSheet sheet;
    kalven_value v;
    kalven_diagnosis why;
    EXPECT_EQ(kalven_sheet_create(nullptr, nullptr), KALVEN_NOT_A_FORMULA);
    struct kalven_settings bad {};
    kalven_sheet* none = nullptr;
    // Settings that are all zero are refused, and the pointer for the new sheet stays null.
    EXPECT_EQ(kalven_sheet_create(&none, &bad), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(none, nullptr);
    // Columns run from 0 to 255 and rows from 1 to 8192. The pairs are the first column too many,
    // the row below the first, the row after the last, and the largest values the type can hold.
    for (const auto& [column, row] : {std::pair<int, int>{256, 1}, {0, 0}, {0, 8193}, {65535, 65535}}) {
        const auto c = static_cast<std::uint16_t>(column);
        const auto r = static_cast<std::uint16_t>(row);
        EXPECT_EQ(kalven_sheet_enter(sheet.get(), c, r, "1", &why), KALVEN_NOT_A_FORMULA);
        EXPECT_EQ(kalven_sheet_set_number(sheet.get(), c, r, 1), KALVEN_NOT_A_FORMULA);
        EXPECT_EQ(kalven_sheet_set_string(sheet.get(), c, r, "x"), KALVEN_NOT_A_FORMULA);
        EXPECT_EQ(kalven_sheet_clear(sheet.get(), c, r), KALVEN_NOT_A_FORMULA);
        EXPECT_EQ(kalven_sheet_value(sheet.get(), c, r, &v), KALVEN_NOT_A_FORMULA);
    }
    EXPECT_EQ(kalven_sheet_enter(nullptr, 0, 1, "1", nullptr), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_sheet_enter(sheet.get(), 0, 1, nullptr, nullptr), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_sheet_value(sheet.get(), 0, 1, nullptr), KALVEN_NOT_A_FORMULA);
    // A cell takes finite numbers; NaN and infinity are turned away.
    EXPECT_EQ(kalven_sheet_set_number(sheet.get(), 0, 1, std::nan("")), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_sheet_set_number(sheet.get(), 0, 1, std::numeric_limits<double>::infinity()),
              KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_sheet_set_function_mode(sheet.get(), 2), KALVEN_NOT_A_FORMULA);
    // Returns a count and no code, so a missing sheet gives 0.
    EXPECT_EQ(kalven_sheet_cycles(nullptr, nullptr, 0), 0u);
    std::size_t length = 0;
    char small[2];
    sheet.enter("A1", "+1+2");
    // A short buffer is no error: the text needs five bytes with its zero, and the length tells
    // the caller how much to provide.
    EXPECT_EQ(kalven_sheet_formula_text(sheet.get(), 0, 1, small, sizeof small, &length), KALVEN_OK);
    EXPECT_EQ(length, 4u);  // too small: not written
    // A null buffer is accepted with size 0, as a question for the length, but not with any room
    // claimed.
    EXPECT_EQ(kalven_sheet_formula_text(sheet.get(), 0, 1, nullptr, 1, &length), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(sheet.value("A1").kind, KALVEN_NUMBER);
    // Freeing null does nothing.
    kalven_sheet_free(nullptr);
}

TEST(SheetBadInput, AFormulaThatDoesNotCompileKeepsItsDiagnosis) {
    TestSheet sheet;
    uint16_t h;
    ASSERT_EQ(CE16CREATEINSTANCE(&h), KALVEN_OK);
    for (const char* text : {"+A1*", "@NOSUCH(1)", "+(1", "+IW1", "-\"open"}) {
        // An offset of 99 cannot come from texts this short, so it would show if enter() did not
        // fill the diagnosis.
        kalven_diagnosis why{99, nullptr};
        EXPECT_EQ(sheet.enter("B2", text, &why), KALVEN_NOT_A_FORMULA) << text;
        kalven_diagnosis expected;
        // The bare instance gives the diagnosis that the sheet has to pass on, both at once and
        // when asked later.
        ASSERT_EQ(kalven_diagnose(h, text, &expected), KALVEN_NOT_A_FORMULA);
        EXPECT_EQ(why.offset, expected.offset) << text;
        EXPECT_STREQ(why.reason, expected.reason) << text;
        kalven_diagnosis kept;
        ASSERT_EQ(kalven_sheet_diagnosis(sheet.get(), 1, 2, &kept), KALVEN_OK);
        EXPECT_EQ(kept.offset, expected.offset);
        EXPECT_EQ(sheet.value("B2").kind, KALVEN_ERR);
        // The text stays as typed, so it can be corrected.
        EXPECT_EQ(sheet.entry("B2"), text);
    }
    // Its dependents see ERR; the sheet stays usable.
    sheet.enter("B3", "+B2+1");
    EXPECT_EQ(sheet.value("B3").kind, KALVEN_ERR);
    // Once B2 compiles, B3 recovers without being entered again: 4 + 1 = 5.
    sheet.enter("B2", "+4");
    EXPECT_EQ(sheet.text("B3"), "5");
    // A formula too long for the engine.
    const std::string long_formula = "+" + std::string(300, '1');
    EXPECT_EQ(sheet.enter("C1", long_formula), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(sheet.entry("C1"), long_formula);
    CE16DESTROYINSTANCE(h);
}

TEST(SheetBadInput, AChainOfTwoMillionCells) {
    TestSheet sheet;
    constexpr int length = 2'000'000;
    // In one batch the chain is calculated at the commit, and not again after every one of the two
    // million entries.
    ASSERT_EQ(kalven_sheet_begin(sheet.get()), KALVEN_OK);
    ASSERT_EQ(kalven_sheet_set_number(sheet.get(), 0, 1, 1), KALVEN_OK);
    char text[32];
    for (int i = 1; i < length; ++i) {
        // Cell i reads cell i - 1, and the numbering runs down a column of 8192 rows before going
        // to the next: cell 8192 is B1 and reads A8192.
        const int previous = i - 1;
        const CellPosition p{static_cast<std::uint16_t>(previous / 8192),
                             static_cast<std::uint16_t>(previous % 8192 + 1)};
        std::snprintf(text, sizeof text, "+%s+1", cell_name(p).c_str());
        ASSERT_EQ(kalven_sheet_enter(sheet.get(), static_cast<std::uint16_t>(i / 8192),
                                     static_cast<std::uint16_t>(i % 8192 + 1), text, nullptr),
                  KALVEN_OK);
    }
    ASSERT_EQ(kalven_sheet_commit(sheet.get()), KALVEN_OK);
    // 1999999 / 8192 gives column 244 with a rest of 1151, so the chain ends in row 1152, within
    // the 256 columns.
    const std::uint16_t last_column = (length - 1) / 8192;
    const std::uint16_t last_row = (length - 1) % 8192 + 1;
    kalven_value v;
    ASSERT_EQ(kalven_sheet_value(sheet.get(), last_column, last_row, &v), KALVEN_OK);
    // The first cell is 1 and each later one adds 1, so the last equals the number of cells.
    EXPECT_EQ(v.number, length);
    // Outside a batch, one changed number has to run through the whole chain. A calculation that
    // recursed once per cell would be likely to exhaust the stack here.
    ASSERT_EQ(kalven_sheet_set_number(sheet.get(), 0, 1, 2), KALVEN_OK);
    ASSERT_EQ(kalven_sheet_value(sheet.get(), last_column, last_row, &v), KALVEN_OK);
    EXPECT_EQ(v.number, length + 1);
    // Closed into one cycle of two million cells.
    char closing[32];
    // Makes the first cell read the last one, which puts every cell of the chain on the cycle.
    std::snprintf(closing, sizeof closing, "+%s", cell_name(CellPosition{last_column, last_row}).c_str());
    ASSERT_EQ(kalven_sheet_enter(sheet.get(), 0, 1, closing, nullptr), KALVEN_OK);
    EXPECT_EQ(kalven_sheet_cycles(sheet.get(), nullptr, 0), static_cast<std::size_t>(length));
    ASSERT_EQ(kalven_sheet_value(sheet.get(), last_column, last_row, &v), KALVEN_OK);
    EXPECT_EQ(v.kind, KALVEN_ERR);
}

TEST(SheetThreads, CallsOfSeveralThreadsOnOneSheetTakeTurns) {
    TestSheet sheet;
    constexpr int threads = 4;
    constexpr int rows = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it; the sheet is captured by
        // reference and outlives the threads, which are joined below. Each thread has a column of
        // its own, so the values can be foretold however the calls interleave.
        workers.emplace_back([&sheet, t] {
            const auto column = static_cast<std::uint16_t>(t);
            for (int r = 1; r <= rows; ++r) {
                char text[32];
                // Row 1 takes the number t, and the argument left over is ignored. Below it each
                // cell adds 1 to the one above: t = 1, r = 3 writes +B2+1, whose value is 1 + 3 -
                // 1 = 3.
                std::snprintf(text, sizeof text, r == 1 ? "%d" : "+%c%d+1", r == 1 ? t : 'A' + t, r - 1);
                kalven_sheet_enter(sheet.get(), column, static_cast<std::uint16_t>(r), text, nullptr);
                kalven_value v;
                kalven_sheet_value(sheet.get(), column, static_cast<std::uint16_t>(r), &v);
                EXPECT_EQ(v.number, t + r - 1);
            }
        });
    }
    // All threads must have ended before the last row is read: it holds t + 199 in each column,
    // which shows that no entry was lost.
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(sheet.value(std::string(1, static_cast<char>('A' + t)) + std::to_string(rows)).number, t + rows - 1);
    }
}

}  // namespace
}  // namespace kalven::testing
