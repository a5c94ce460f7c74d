// A sheet formula compiled at its own cell, as kalven_compile_at compiles it:
// its bytecode, the cells and ranges it reads there (the rectangles
// kalven_formula_references gives), whether it is volatile, or why it did
// not compile; and one run of it at that cell, as kalven_run runs it.
//
// A sheet keeps the bytecode alone, not a kalven_formula: the row program a
// prepared formula carries for kalven_run_rows is of no use to a sheet and
// would double the time and memory a formula cell costs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "evaluator/cells.h"
#include "kalven/kalven.h"
#include "numeric/value.h"

namespace kalven {
struct Instance;
}

namespace kalven::sheet {

struct FormulaProgram {
    std::vector<std::uint8_t> bytecode;  // empty when the text did not compile
    std::vector<CellRange> references;   // resolved at the compile cell, corners in order, rows from 0
    bool is_volatile = false;            // calls @RAND, @NOW (so @TODAY) or @@
    std::uint16_t code = KALVEN_OK;      // what the compilation returned
    kalven_diagnosis diagnosis{0, ""};   // where and why it did not compile
};

// Compiles as kalven_compile_at does at (column, row), rows from 0, into
// `program` (whose vectors keep their room from one compilation to the
// next). Inside the instance's frame.
void compile_at(Instance& in, std::string_view text, std::uint16_t column, std::uint16_t row, FormulaProgram& program);

// The references and volatility of compiled bytecode at its compile cell.
void read_program(FormulaProgram& program, std::uint16_t column, std::uint16_t row);

// The value of one run at (column, row), rows from 0, as kalven_run gives it
// without its text: the top of the stack, with a string's text in `text`.
// Returns KALVEN_OK or the internal error that abandoned the run (the value
// is then ERR). Inside the instance's frame, with the sheet's cell reader
// installed.
std::uint16_t run_at(Instance& in, const std::uint8_t* bytecode, std::uint16_t column, std::uint16_t row,
                     StackValue& value, std::string& text);

}  // namespace kalven::sheet
