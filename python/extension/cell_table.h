// cell_table.h - a mapping of cell names to values, converted once into a
// table that any thread reads without the GIL.
#ifndef KALVEN_PYTHON_CELL_TABLE_H
#define KALVEN_PYTHON_CELL_TABLE_H

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cell_values.h"

namespace kalven::python {

// The cells that are not empty, in walk order (by columns, each from the
// top), never changed once made: shared by the calls and threads that read
// it.
class CellTable {
public:
    // The cells of a mapping of A1-style names ("A1", "iv8192", "$B$2"; any
    // case) to cell values, the strings in code page `page`. Raises (throws
    // pybind11::error_already_set) TypeError for a name that is not a str,
    // ValueError naming every name that names no cell and every cell named
    // twice ("A1" and "a1"), and what read_cell_value raises for a value.
    // Needs the GIL.
    static std::shared_ptr<const CellTable> from_mapping(PyObject* mapping, std::uint16_t page);

    // The cell, or nullptr when it is empty. `cursor` is the caller's own
    // (start it at 0): where the last cell was found, so that a walk in
    // table order finds each cell without a search.
    const CellEntry* find(std::uint16_t column, std::uint16_t row, std::size_t& cursor) const;

    // A new dict of the cells by their names ("A1"), the values as
    // cell_value_object gives them; nullptr with a Python error set.
    PyObject* as_dict(std::uint16_t page) const;

private:
    static std::uint32_t key(std::uint16_t column, std::uint16_t row) { return (std::uint32_t{column} << 16) | row; }

    std::vector<std::uint32_t> keys_;  // ascending
    std::vector<CellEntry> entries_;   // entries_[i] is the cell of keys_[i]
};

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_CELL_TABLE_H
