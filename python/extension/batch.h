// batch.h - calc_many: many formulas on native threads, one instance each.
#ifndef KALVEN_PYTHON_BATCH_H
#define KALVEN_PYTHON_BATCH_H

#include <pybind11/pybind11.h>

#include <memory>

#include "cells.h"
#include "instance.h"

namespace kalven::python {

namespace py = pybind11;

// Evaluates every formula of the iterable `formulas` and returns their
// values in order, a list (or, as_frame, the pandas DataFrame of
// kalven._frames.batch_frame); a formula that fails gives its
// kalven.CompileError or kalven.EngineError object in its place.
//
// The formulas are taken in blocks, each of them converted to the code page
// with the GIL, run without it, and turned into values with it again, so
// that only one block's texts and outcomes are held at a time; a block takes
// some milliseconds (its size follows the time the last one took), and
// between two blocks a signal is handled (PyErr_CheckSignals): Ctrl-C
// raises KeyboardInterrupt there.
//
// `threads` native threads run a block: this one on `instance`, taken in
// turn, and threads - 1 workers, each on an instance of its own with the
// same settings and function mode, made for the call. A formula that calls
// @RAND runs on `instance`, in the order of the formulas, so that the
// values are those of one thread and the engine's sequence goes on. Every
// thread reads `cells`: a table as it is, a callable with the GIL around
// each call; what the callable raises for a formula takes that formula's
// place, except an exception that is no Exception (KeyboardInterrupt) or a
// call of this engine from the callable (RuntimeError), which stop the
// batch and are raised; `owner` stands for the engine (see CellReading).
//
// Raises ValueError for fewer than one thread, TypeError for a str or bytes
// given as the formulas and for an item that is neither (before any is run
// when the formulas are a list or a tuple, else when it is reached).
py::object run_batch(const std::shared_ptr<Instance>& instance, py::handle formulas, int threads, const Cells& cells,
                     bool as_frame);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_BATCH_H
