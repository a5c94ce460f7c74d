// sheet_object.h - kalven.Sheet: cells that hold numbers, strings and
// formulas, recalculated in dependency order (kalven::Sheet).
#ifndef KALVEN_PYTHON_SHEET_OBJECT_H
#define KALVEN_PYTHON_SHEET_OBJECT_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine_object.h"
#include "instance.h"
#include "kalven/kalven.hpp"

namespace kalven::python {

namespace py = pybind11;

// Every method needs the GIL and releases it while the sheet works (a
// change may recalculate many formulas); calls of several threads on one
// sheet take turns inside the library. Texts are converted to and from the
// sheet's code page as an Engine's are. Cells are named as Formula.evaluate
// names them: "B7" or (column, row).
class SheetObject {
public:
    // The settings as Engine takes them (profile, decimal, list_separator,
    // thousands, code_page, sort_order; `options.cells` and `seed` unused),
    // the function mode "complete" unless `options.functions` says
    // otherwise. Raises as Engine does, and kalven.EngineError when no
    // sheet can be had.
    explicit SheetObject(const EngineOptions& options);

    // sheet[cell] = value: a number (as a cell value: an int or any
    // numbers.Real a float holds exactly; finite) is that number, a str (or
    // bytes of the code page) is entered as a user types it, None empties
    // the cell. TypeError for anything else (kalven.NA and kalven.ERR are
    // entered as the formulas @NA and @ERR, not set).
    void set(py::handle cell, py::handle value);
    // The cell's value: a float, a str, kalven.NA, kalven.ERR, or None for
    // an empty cell.
    py::object get(py::handle cell) const;
    void clear(py::handle cell);

    // Enters a text as typed, or sets a formula or a string whatever its
    // first character; a formula that does not compile gives its
    // kalven.CompileError (the cell holds it, and is ERR), else None.
    py::object enter(py::handle cell, py::handle text);
    py::object set_formula(py::handle cell, py::handle text);
    void set_string(py::handle cell, py::handle text);

    // The cell's entry (the text that enter takes to make it again; "" for
    // an empty cell), and why its formula does not compile (a
    // kalven.CompileError, or None).
    py::object formula(py::handle cell) const;
    py::object diagnosis(py::handle cell) const;

    void begin();
    void commit();
    // Defines or (reference None) deletes a range name; ValueError for a
    // name or reference the sheet refuses, KeyError for deleting a name it
    // does not have.
    void define_name(py::handle name, py::handle reference);
    // The names of the cells on a cycle, in walk order.
    py::list cycles() const;
    // (columns, rows): up to the last column and row that hold anything.
    py::tuple extent() const;

    // CSV: the text (a str) entered field by field as typed, giving the
    // report (records, equals_fields, uncompiled, hint); ValueError for a
    // text that is not CSV, does not fit the sheet, or holds a character the
    // code page cannot hold (naming its line and column). The sheet as CSV
    // text, values or entries.
    py::tuple read_csv(py::handle text);
    py::object write_csv(bool formulas) const;
    // The values from A1 to the extent, a list per column.
    py::list columns() const;

    // The settings record: Engine's keys but seed, each as Engine gives it;
    // Sheet(**settings) makes a sheet with the same settings.
    py::dict settings() const;
    std::string repr() const;

private:
    // The cell's place, and the text in the code page (ValueError naming
    // the cell for a character the page cannot hold).
    CellPosition place(py::handle cell) const;
    std::string page_text(py::handle text, CellPosition where) const;
    py::object compile_error(CellPosition cell, const Diagnosis& why) const;

    Sheet sheet_;
    Settings settings_{};
    py::dict settings_record_;
    FunctionMode mode_ = FunctionMode::complete;
    mutable std::mutex hints_lock_;
    mutable std::unique_ptr<Instance> hints_;  // made for the first diagnosis
};

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_SHEET_OBJECT_H
