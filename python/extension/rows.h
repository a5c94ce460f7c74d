// rows.h - a prepared formula once per record of a table (evaluate_rows),
// the records split over native threads.
#ifndef KALVEN_PYTHON_ROWS_H
#define KALVEN_PYTHON_ROWS_H

#include <pybind11/pybind11.h>

#include <memory>

#include "cells.h"
#include "instance.h"
#include "record_columns.h"

namespace kalven::python {

namespace py = pybind11;

// Runs `formula` for every record of `columns` (kalven_run_rows) and
// returns a kalven.Rows: numbers (a float64 array) and kinds (a uint8 array
// of kalven_kind), written by the engine straight into the arrays, and,
// when `texts`, the texts of the string results (an object array: the str
// of each record whose value is a string, None for every other record).
//
// The GIL is released while the records run. `threads` native threads
// share them, taking blocks of records in turn: this thread on `instance`
// (in its turn, a block at a time), each other on an instance of its own
// with the same settings and function mode, made for the call; fewer when
// the table is small. A formula that calls @RAND runs every record on
// `instance`, in order, so its numbers continue the engine's sequence. The
// cells the records do not bind are read from `cells` (as calc reads them;
// `owner` stands for the engine, see CellReading). A block takes some
// milliseconds (its size follows the time the last one took), and between
// two of this thread's blocks a signal is handled: Ctrl-C raises
// KeyboardInterrupt there, once the other threads have stopped.
//
// Raises ValueError for fewer than one thread, what a cells callable
// raised (the call stops at its next block), and kalven.EngineError when
// the engine fails for a record.
py::object run_records(const std::shared_ptr<Instance>& instance, const Formula& formula, const RecordColumns& columns,
                       int threads, const Cells& cells, const void* owner, bool texts);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_ROWS_H
