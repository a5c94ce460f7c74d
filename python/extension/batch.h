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
// values in order; a formula that fails gives its kalven.CompileError or
// kalven.EngineError object in its place. The texts are converted to the
// code page first and the values back last, with the GIL; in between the
// GIL is released and `threads` native threads take chunks of formulas in
// turn, the first on `instance`, each other on an instance of its own with
// the same settings. Every thread reads `cells`: a table as it is, a
// callable with the GIL around each call; what the callable raises for a
// formula takes that formula's place, except an exception that is no
// Exception (KeyboardInterrupt), which stops the batch and is raised.
// Raises ValueError for fewer than one thread and TypeError for an item that
// is not a str or bytes (before any is run).
py::list run_batch(const std::shared_ptr<Instance>& instance, py::handle formulas, int threads, const Cells& cells);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_BATCH_H
