// A table of records bound to sheet columns, as kalven_run_rows receives it:
// each record stands in the record row, where a bound column's cell is the
// record's field, and every other cell is the host's. The record reader
// gives the interpreter those cells, one record at a time; the row program
// reads the fields itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bytecode.h"
#include "base/evaluation_state.h"
#include "kalven/kalven.h"

namespace kalven {

struct RecordTable {
    // The column bound to each sheet column, or null.
    std::array<const kalven_column*, last_column + 1> by_column;
    std::uint16_t row;  // the record row, from 0
    std::size_t count;  // records
};

// Binds `count` columns to the sheet columns they name, for `records`
// records in `row`: false, leaving the table in no state to use, when a
// column names no sheet column or one bound before, has no numbers (when
// there are records), or holds a kind that is none of kalven_cell_kind's
// five (every record's is checked).
bool bind_columns(RecordTable& table, const kalven_column* columns, std::size_t count, std::size_t records,
                  std::uint16_t row);

// The cells of one record: its fields in the record row, the host's cells
// (host.reader, or empty without one) everywhere else.
struct RecordCells {
    const RecordTable* table;
    std::size_t record;
    CellSource host;
};

// A kalven_cell_reader over RecordCells: a field reads as the host's reader
// would fill the cell in.
void read_record_cell(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out);

}  // namespace kalven
