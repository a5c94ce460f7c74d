// kalven --sheet FILE.csv: a CSV file computed as a sheet (kalven_sheet_*).
// Each field is entered into its cell as a user types it (the k-th field of
// record r into column k, row r: a number, a formula that begins with
// + - . ( @ # $, a string after ' " or ^, any other text a string), in one
// batch, and the sheet recalculates in dependency order. The file is read
// with the bounds of --cells (csv_reader.h), at most 8192 records.
//
// The output, A1 to the last row and column that hold anything: as CSV,
// each cell's result text (an empty cell an empty field, a text quoted where
// CSV needs it), or with --formulas each cell's entry, which reads back as
// the same cell (a string that would be read as something else with a
// leading '); with --json one object per cell that holds anything, in
// reading order:
//
//     {"cell":"B3","kind":"number","value":14,"text":"14","formula":"+B2*2"}
//
// A formula that does not compile is reported as
//
//     kalven: FILE:LINE: cell B3: column 4: REASON
//
// (LINE the line of its field, the column the formula's character, from 1)
// and its cell is ERR. A field that begins with "=" is a string, noted once
// with the engine's hint. The sheet's function mode is complete unless
// --functions=faithful says otherwise.
#pragma once

#include "kalven/kalven.hpp"
#include "options.h"
#include "output.h"
#include "status.h"

namespace kalven_command {

// The worst status: formula_failed for a formula that does not compile,
// internal_error for one whose compilation met one, io_error for a file that
// cannot be read or breaks the bounds (then nothing is computed or written)
// and for output that cannot be written. The sheet takes the national
// settings of `engine` (its profile's) and its code page's bytes.
Status run_sheet(const Options& options, const kalven::Engine& engine, Output& output);

}  // namespace kalven_command
