// A sheet's formula compiled at its cell against the prepared formula
// kalven_compile_at makes of the same text at the same cell: the same
// bytecode, the same references, and the sheet's own sense of volatility.
#include "sheet/formula_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/request.h"

namespace kalven::sheet {
namespace {

// Compiles each text both ways at eight random cells and compares bytecode and references, then
// checks the volatile formulas and one that fails.
TEST(FormulaProgram, IsWhatKalvenCompileAtMakes) {
    uint16_t h;
    ASSERT_EQ(CE16CREATEINSTANCE(&h), KALVEN_OK);
    // Must come before the texts are compiled, because two of them use SALES.
    ASSERT_EQ(kalven_define_name(h, "SALES", "A1..A12"), KALVEN_OK);
    const char* texts[] = {"+A1*2",
                           "+$A$1+B2",
                           "@SUM(A1..C3)+@COUNT(C3..A1)",
                           "@COUNT(SALES)*2",
                           "@SUM(SALES)+IV8192",
                           "+A$1-$A1",
                           "@VLOOKUP(A1,B1..D9,2)",
                           "+\"A1\"&B1",
                           "+1+2",
                           "@SUM(A1)"};
    std::mt19937 random(27);
    for (const char* text : texts) {
        for (int trial = 0; trial < 8; ++trial) {
            // Column and row both count from 0 here, over 256 columns and 8192 rows.
            // kalven_compile_at counts rows from 1, hence the row + 1 passed to it below.
            const auto column = static_cast<std::uint16_t>(random() % 256);
            const auto row = static_cast<std::uint16_t>(random() % 8192);
            FormulaProgram program;
            run_on_instance(h, [&](Instance& in) -> std::uint16_t {
                compile_at(in, text, column, row, program);
                return KALVEN_OK;
            });
            kalven_formula* f = nullptr;
            ASSERT_EQ(kalven_compile_at(h, text, column, static_cast<std::uint16_t>(row + 1), &f, nullptr), KALVEN_OK)
                << text;
            std::vector<std::uint8_t> bytes(KALVEN_BYTECODE_SIZE);
            // Shrinks the buffer to the length returned, so that the comparison covers the length
            // as well as the bytes.
            bytes.resize(kalven_formula_bytecode(f, bytes.data(), bytes.size()));
            EXPECT_EQ(program.bytecode, bytes) << text;
            // The call with a null buffer returns the number of references, and the second call
            // fills the vector made to that size.
            std::vector<kalven_reference> references(kalven_formula_references(f, nullptr, 0));
            kalven_formula_references(f, references.data(), references.size());
            // The prepared formula lists a rectangle once; the sheet links every one.
            std::vector<kalven_reference> mine;
            for (const CellRange& r : program.references) {
                const kalven_reference k{r.first_column, r.last_column, static_cast<std::uint16_t>(r.first_row + 1),
                                         static_cast<std::uint16_t>(r.last_row + 1), 0};
                // Compares the corners only and leaves out the fifth field.
                const auto same = [&k](const kalven_reference& o) {
                    return o.first_column == k.first_column && o.last_column == k.last_column &&
                           o.first_row == k.first_row && o.last_row == k.last_row;
                };
                // Each rectangle of ours must be among theirs. Together with equal counts of
                // distinct rectangles below, this makes the two sets the same without comparing
                // their order.
                EXPECT_NE(std::find_if(references.begin(), references.end(), same), references.end()) << text;
                if (std::find_if(mine.begin(), mine.end(), same) == mine.end()) mine.push_back(k);
            }
            // Theirs differ also by "$", which reads the same cells.
            std::size_t rectangles = 0;
            // Counts an entry only if no earlier one has the same corners. In "+A$1-$A1" both
            // references name A1, so they make one rectangle.
            for (std::size_t i = 0; i < references.size(); ++i) {
                bool seen = false;
                for (std::size_t j = 0; j < i; ++j) {
                    seen = seen || (references[j].first_column == references[i].first_column &&
                                    references[j].last_column == references[i].last_column &&
                                    references[j].first_row == references[i].first_row &&
                                    references[j].last_row == references[i].last_row);
                }
                rectangles += seen ? 0 : 1;
            }
            EXPECT_EQ(mine.size(), rectangles) << text;
            EXPECT_FALSE(program.is_volatile);
            kalven_formula_free(f);
        }
    }
    // The @RAND inside @IF stands in a branch that is not taken, yet it makes the formula
    // volatile: the flag is set by compiling, not by evaluating.
    for (const char* text : {"@RAND", "+@NOW", "@TODAY+1", "@@(\"A1\")", "@IF(0,@RAND,1)"}) {
        FormulaProgram program;
        run_on_instance(h, [&](Instance& in) -> std::uint16_t {
            compile_at(in, text, 3, 4, program);
            return KALVEN_OK;
        });
        EXPECT_TRUE(program.is_volatile) << text;
    }
    // Not compiled: the diagnosis kalven_compile_at gives.
    FormulaProgram program;
    run_on_instance(h, [&](Instance& in) -> std::uint16_t {
        compile_at(in, "+A1*", 0, 0, program);
        // The callback reports success even though the text does not compile; the failure is kept
        // in program.code and program.diagnosis.
        return KALVEN_OK;
    });
    kalven_formula* f = nullptr;
    kalven_diagnosis why;
    // Row 1 here is the same cell as row 0 above, so code, offset and reason must agree.
    EXPECT_EQ(kalven_compile_at(h, "+A1*", 0, 1, &f, &why), program.code);
    EXPECT_EQ(why.offset, program.diagnosis.offset);
    EXPECT_STREQ(why.reason, program.diagnosis.reason);
    EXPECT_TRUE(program.bytecode.empty());
    CE16DESTROYINSTANCE(h);
}

}  // namespace
}  // namespace kalven::sheet
