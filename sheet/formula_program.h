// A sheet formula compiled at its own cell: its bytecode, the cells and
// ranges it reads there, whether it is volatile, or why it did not compile;
// and one run of it at that cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "evaluator/cells.h"
#include "kalven/kalven.h"
#include "numeric/value.h"

namespace kalven::sheet {

struct FormulaProgram {
    std::vector<std::uint8_t> bytecode;  // empty when the text did not compile
    std::vector<CellRange> references;   // resolved at the compile cell, corners in order
    bool is_volatile = false;            // calls @RAND, @NOW (so @TODAY) or @@
    std::uint16_t code = KALVEN_OK;      // what the compilation returned
    kalven_diagnosis diagnosis{0, ""};   // where and why it did not compile
};

// Compiles as kalven_diagnose would with the current cell at (column, row),
// rows from 0, into `program` (whose vectors keep their room from one
// compilation to the next). Inside the instance's frame.
void compile_at(Instance& in, std::string_view text, std::uint16_t column, std::uint16_t row, FormulaProgram& program);

// The value of one run at (column, row), rows from 0: the top of the stack,
// with a string's text in `text`. Returns KALVEN_OK or the internal error
// that abandoned the run (the value is then ERR). Inside the instance's
// frame, with the sheet's cell reader installed.
std::uint16_t run_at(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row,
                     StackValue& value, std::string& text);

}  // namespace kalven::sheet
