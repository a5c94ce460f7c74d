// kalven --rows FILE.csv FORMULA...: each formula run for every record of a
// CSV file as kalven_run_rows runs it. Each formula is compiled once, for
// row 1, before any record is read; each record stands in row 1, its k-th
// field the cell of column k (fields missing from a record are empty cells,
// as is any other cell unless --cell or --cells give it). A record gives one
// output line: each formula's result text (NA, ERR, a number in the
// general style, a string CSV-quoted where needed) separated by the
// delimiter, or with --json one object
//
//     {"record":1,"line":2,"results":[{"code":0,"kind":"number","value":2.5,"text":"2.5"},...]}
//
// A formula that does not compile is reported as the batch reports it, once,
// and gives an empty field (in --json, a result of the kind "error" with its
// offset and reason). The file is read as a stream with the bounds of
// csv_reader.h, in blocks of records, so a table of any length runs in the
// memory of a block; with -j N the blocks are shared out among N threads
// and the formulas that call @RAND run their records in order on one
// instance, so the output is byte for byte that of one thread.
#pragma once

#include "kalven/kalven.hpp"
#include "options.h"
#include "output.h"
#include "sheet.h"
#include "status.h"

namespace kalven_command {

// Runs the options' formulas over the records of options.rows; the worst
// status: formula_failed for a formula that does not compile,
// internal_error for a record whose evaluation met one, io_error for a file
// that cannot be read or breaks the bounds (reported as
// "FILE:LINE: field N: REASON" after the records before it) and for output
// that cannot be written. The engine takes and gives its code page's bytes;
// `sheet` (null: none) gives the cells outside the records.
Status run_rows(const Options& options, const kalven::Engine& engine, const Sheet* sheet, Output& output);

}  // namespace kalven_command
