// kalven::Sheet, the C++ wrapper of sheets.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kalven/kalven.hpp"

namespace {

TEST(CppSheet, CellsAreAssignedEnteredAndRead) {
    kalven::Sheet sheet;
    ASSERT_TRUE(sheet);
    sheet["A1"] = 5;
    EXPECT_TRUE(sheet.enter("A2", "+A1*2").ok());
    sheet["A3"] = "+A2+1";
    // The leading apostrophe marks a text: value() gives it without the mark, formula() with it,
    // and +A1 is not evaluated.
    sheet["B1"] = "'+A1";
    kalven::Value a3 = sheet["A3"];
    EXPECT_TRUE(a3.is_number());
    EXPECT_EQ(a3.number, 11);
    EXPECT_EQ(sheet.value("B1").text, "+A1");
    EXPECT_EQ(sheet.formula("B1"), "'+A1");
    EXPECT_EQ(sheet.formula("A2"), "+A1*2");
    EXPECT_TRUE(sheet.value("Z99").is_empty());
    EXPECT_EQ(sheet.value("Z99").kind, kalven::Kind::empty);
    sheet.set_string("C1", "+literally");
    // Positions count columns from 0 but rows from 1, so {2, 1} is C1.
    EXPECT_EQ(sheet.value(kalven::CellPosition{2, 1}).text, "+literally");
    EXPECT_TRUE(sheet.set_formula("C2", "1+1").ok());
    EXPECT_EQ(sheet.value("C2").number, 2);
    sheet.clear("A1");
    // The cleared A1 counts as 0, so A3 is 0 * 2 + 1.
    EXPECT_EQ(sheet["A3"].value().number, 1);
    {
        auto batch = sheet.batch();
        sheet["A1"] = 10;
        sheet["A1"] = 20;
    }
    // Read after the batch object's scope has ended; the last assignment counts: 20 * 2 + 1.
    EXPECT_EQ(sheet.value("A3").number, 41);
}

TEST(CppSheet, DiagnosesNamesCyclesAndCsv) {
    kalven::Sheet sheet;
    const kalven::Diagnosis why = sheet.enter("A1", "+B1*");
    EXPECT_FALSE(why.ok());
    // The text has four characters, so the offset lies just past its end, where the operand of *
    // is missing.
    EXPECT_EQ(why.offset, 4u);
    EXPECT_EQ(sheet.diagnosis("A1").reason, why.reason);
    EXPECT_TRUE(sheet.value("A1").is_err());
    sheet["B7"] = 3;
    sheet.define_name("rate", "B7");
    sheet["C1"] = "+RATE*2";
    // The name was defined as "rate" and is found as RATE: case does not matter.
    EXPECT_EQ(sheet.value("C1").number, 6);
    sheet.delete_name("RATE");
    EXPECT_TRUE(sheet.value("C1").is_err());
    EXPECT_THROW(sheet.define_name("A1", "B7"), kalven::EngineError);
    sheet["D1"] = "+D2";
    sheet["D2"] = "+D1";
    ASSERT_EQ(sheet.cycles().size(), 2u);
    EXPECT_EQ(kalven::cell_name(sheet.cycles()[1]), "D2");
    kalven::Sheet copy;
    const kalven_csv_report report = copy.read_csv(sheet.to_csv(true));
    // The lowest filled cell is B7, so there are seven records, counting the empty rows between.
    EXPECT_EQ(report.records, 7u);
    EXPECT_EQ(copy.to_csv(true), sheet.to_csv(true));
    EXPECT_EQ(copy.to_csv(), sheet.to_csv());
}

TEST(CppSheet, BadCellsAndTextsThrow) {
    kalven::Sheet sheet;
    EXPECT_THROW(sheet["A0"] = 1, std::invalid_argument);
    // IV is the 256th and last column; IW would be the next.
    EXPECT_THROW(sheet.value("IW1"), std::invalid_argument);
    // The explicit length 5 keeps the zero character inside the string; without it the text would
    // end at +1.
    EXPECT_THROW(sheet.enter("A1", std::string("+1\0+2", 5)), std::invalid_argument);
    EXPECT_THROW(sheet.set_number("A1", 1.0 / 0.0), kalven::EngineError);
    // No batch is open here, so there is nothing to commit.
    EXPECT_THROW(sheet.commit(), kalven::EngineError);
    kalven::Sheet moved = std::move(sheet);
    EXPECT_FALSE(sheet);
    EXPECT_THROW(sheet.value("A1"), kalven::EngineError);
    moved["A1"] = 1;
    EXPECT_EQ(moved.value("A1").number, 1);
}

}  // namespace
