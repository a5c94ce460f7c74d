// formula_object.h - kalven.Formula: a formula compiled once by an Engine,
// run at any cell and once per record of a table.
#ifndef KALVEN_PYTHON_FORMULA_OBJECT_H
#define KALVEN_PYTHON_FORMULA_OBJECT_H

#include <pybind11/pybind11.h>

#include <string>

#include "engine_object.h"
#include "kalven/kalven.hpp"

namespace kalven::python {

namespace py = pybind11;

// The cell an argument names: an A1-style str ("B7", "$B$7", either case)
// or a (column, row) tuple of ints (column 0 is A, rows from 1). Raises
// TypeError for anything else, ValueError for a cell off the sheet; `what`
// names the argument in the messages.
CellPosition cell_argument(py::handle at, const char* what);

// The Formula holds the Engine that compiled it (the Python object): it
// runs on that engine's instance, with its settings, function mode and
// cells, and pickles as the engine, its text and its compile cell. The
// compiled formula itself never changes, so every method may run on several
// Python threads at once; each needs the GIL and releases it while the
// engine runs.
class FormulaObject {
public:
    // Compiles `text` with `engine` (a kalven.Engine) for the compile cell
    // `cell`; raises kalven.CompileError as Engine.check does.
    FormulaObject(py::object engine, py::object text, CellPosition cell);

    py::object text() const { return text_; }
    CellPosition cell() const { return formula_.compile_cell(); }
    py::object engine() const { return engine_; }

    // The cells and ranges it reads: kalven.Reference(first, last) tuples,
    // the corners as A1-style names with the "$" the formula writes.
    py::list references() const;
    // Whether it calls @RAND.
    bool calls_random() const { return formula_.calls_random(); }
    py::bytes bytecode() const;

    // The value at the current cell `at` (None: the compile cell), with the
    // engine's cells or those given; raises as Engine.calc does.
    py::object evaluate(py::handle cells, py::handle at) const;
    // The values of a table's records (run_records).
    py::object evaluate_rows(py::handle columns, int threads, py::handle cells, bool texts) const;

    // What pickle keeps: (engine, text, compile cell name).
    py::tuple state() const;
    std::string repr() const;

    // For the garbage collector: the engine may hold a cells callable that
    // holds this formula.
    int traverse(visitproc visit, void* arg) const {
        Py_VISIT(engine_.ptr());
        return 0;
    }
    void clear() { engine_ = py::object(); }

private:
    // The engine; raises kalven.EngineError (70) once the collector cleared it.
    const EngineObject& engine_object() const;

    py::object engine_;
    py::object text_;
    Formula formula_;
};

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_FORMULA_OBJECT_H
