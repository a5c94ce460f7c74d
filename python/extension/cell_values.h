// cell_values.h - one cell's Python value and what the engine reads of it.
//
// A cell holds a float or an int (a number), a str (a string, in the
// engine's code page), kalven.NA, kalven.ERR, or None (nothing: the cell
// is empty). Every call here needs the GIL.
#ifndef KALVEN_PYTHON_CELL_VALUES_H
#define KALVEN_PYTHON_CELL_VALUES_H

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "kalven/kalven.hpp"

namespace kalven::python {

// A cell's content as the engine reads it.
struct CellEntry {
    kalven_cell_kind kind = KALVEN_CELL_EMPTY;
    double number = 0;  // KALVEN_CELL_NUMBER
    std::string text;   // KALVEN_CELL_STRING: code page bytes

    // Fills in the reader's out-cell; a string's text is this entry's, valid
    // while the entry is unchanged.
    void fill(kalven_cell* out) const {
        out->kind = kind;
        out->number = number;
        out->text = kind == KALVEN_CELL_STRING ? text.c_str() : nullptr;
    }
};

// Where a value stands, for the messages that name it: a cell ("cell B2"),
// or a record of a table's column ("column B, record 7").
struct ValuePlace {
    static constexpr std::size_t no_record = std::numeric_limits<std::size_t>::max();

    ValuePlace(CellPosition at) : cell(at) {}  // NOLINT: a cell is a place
    ValuePlace(std::uint16_t column, std::size_t at_record) : cell{column, 1}, record(at_record) {}

    std::string name() const;

    CellPosition cell;
    std::size_t record = no_record;
};

// "A" ... "IV" for columns from 0.
std::string column_name(std::uint16_t column);

// Reads the Python value of the cell at `where` into `entry`. A float is
// taken as it is (infinities and NaN are ERR to the engine); an int (bool
// included), or any numbers.Integral, must be a float exactly; any other
// numbers.Real (NumPy's numbers, fractions.Fraction) must equal its float
// exactly, and NumPy's bool is 0 or 1. Returns false with a Python error
// set that names the cell: TypeError for a value of any other type,
// OverflowError for an integer that no float holds exactly (2**53 + 1,
// 10**400), ValueError for another number no float holds exactly
// (Fraction(1, 3)), for a str with a character the code page cannot hold,
// or with a NUL.
bool read_cell_value(PyObject* value, std::uint16_t page, const ValuePlace& where, CellEntry& entry);

// A new reference to the Python value of a cell that is not empty: a float,
// a str, kalven.NA or kalven.ERR; nullptr with a Python error set.
PyObject* cell_value_object(const CellEntry& entry, std::uint16_t page);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_CELL_VALUES_H
