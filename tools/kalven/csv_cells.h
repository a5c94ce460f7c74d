// Cells from CSV records (--cells): the first field is A1, each field the
// cell to the right of the one before, each record the next row.
//
// Each field is, as a user expects from a spreadsheet's CSV: empty
// (nothing, or "" alone), an empty cell; one that is a number as a whole
// (blanks around it allowed, quoted or not), a number; any other, a string
// of its text, converted to the engine's code page as formulas are.
#pragma once

#include "csv_reader.h"
#include "sheet.h"
#include "user_text.h"

namespace kalven_command {

// Sets the cells of the reader's records; false, with the problem, for a
// text that breaks the format or the reader's bounds, a record beyond row
// 8192, or a field the code page cannot hold. The sheet is changed only
// when the whole text is good. A read error is the reader's (its error()).
bool read_csv_cells(CsvReader& reader, const UserText& user, Sheet& sheet, CsvProblem& problem);

}  // namespace kalven_command
