// Cells from a CSV file (--cells): its first field is A1, each field the
// cell to the right of the one before, each record the next row.
//
// The file is read as RFC 4180 says: fields separated by commas, records
// ending with CR LF or LF (the last one may end with the file), a field in
// double quotation marks may hold commas, line breaks and doubled quotation
// marks. A UTF-8 byte order mark at the start is skipped. Each field is, as
// a user expects from a spreadsheet's CSV: empty (nothing, or "" alone), an
// empty cell; one that is a number as a whole (blanks around it allowed,
// quoted or not), a number; any other, a string of its text, converted to
// the engine's code page as formulas are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sheet.h"
#include "user_text.h"

namespace kalven_command {

// Where and why a CSV text cannot give its cells.
struct CsvProblem {
    std::size_t line = 0;   // of the file, from 1
    std::size_t field = 0;  // of its record, from 1
    std::string reason;
};

// Sets the cells of the CSV text; false, with the problem, for a text that
// breaks the format, a record beyond row 8192 or a field beyond column IV,
// or a field the code page cannot hold. The sheet is changed only when the
// whole text is good.
bool read_csv_cells(std::string_view csv, const UserText& user, Sheet& sheet, CsvProblem& problem);

}  // namespace kalven_command
