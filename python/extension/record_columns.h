// record_columns.h - a table of records given as NumPy arrays, as
// kalven_run_rows reads it (Formula.evaluate_rows).
//
// A table is a mapping of column letters ("A", "b", "IV") to one-dimensional
// arrays of equal length, record k of the table being element k of each.
// An array of float64 is read where it lies, without a copy, when its
// elements follow one another; any other array of numbers is converted
// once, and an array of objects (numbers, strings, None, kalven.NA,
// kalven.ERR) is read element by element into numbers, kinds and texts.
#ifndef KALVEN_PYTHON_RECORD_COLUMNS_H
#define KALVEN_PYTHON_RECORD_COLUMNS_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kalven/kalven.h"

namespace kalven::python {

namespace py = pybind11;

// Made and destroyed with the GIL; bound() may be read without it while
// this lives (the arrays it reads are held, and a NumPy array that is held
// cannot be resized).
class RecordColumns {
public:
    // The columns of `mapping` (any Mapping), the strings in code page
    // `page`. An array's element is read as:
    // - a float (float16, float32, float64: exactly; a longer float that a
    //   float64 holds exactly): a number, NaN and the infinities ERR to the
    //   engine;
    // - an integer (bool, int8 to uint64): a number, when a float64 holds
    //   it exactly (OverflowError otherwise);
    // - an object: a cell value as the cells of a mapping take it (a float,
    //   an int, a str, kalven.NA, kalven.ERR, None for an empty cell);
    //   a NumPy array of str as objects;
    // - a masked element of a numpy.ma.MaskedArray: an empty cell.
    // Raises TypeError for a key that is no str, a value that is no array
    // (numpy.asarray cannot make one) or an array of another dtype
    // (datetime64, complex, bytes); ValueError for a key that names no
    // column, a column named twice ("A" and "a"), an array of other than one
    // dimension, and arrays of different lengths; and what read_cell_value
    // raises for an element, naming the column and the record.
    static std::unique_ptr<RecordColumns> from_mapping(py::handle mapping, std::uint16_t page);

    // The columns as kalven_run_rows takes them, each with count() records.
    const std::vector<kalven_column>& bound() const { return bound_; }
    // The number of records (0 for no columns).
    std::size_t count() const { return count_; }

    RecordColumns() = default;
    RecordColumns(const RecordColumns&) = delete;
    RecordColumns& operator=(const RecordColumns&) = delete;

private:
    // One column's storage: the array read in place, or the numbers made
    // for it; its kinds and texts when it holds more than numbers.
    struct Storage {
        py::object array;             // the array whose elements are read or were converted
        std::vector<double> numbers;  // the converted numbers, unless `array` is read in place
        std::vector<std::uint8_t> kinds;
        std::string texts;                       // every string, each ending in a NUL
        std::vector<std::size_t> text_starts;    // text_starts[k]: record k's text in `texts`, or npos
        std::vector<const char*> text_pointers;  // as kalven_column.texts reads them
    };

    std::vector<std::unique_ptr<Storage>> storage_;
    std::vector<kalven_column> bound_;
    std::size_t count_ = 0;
};

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_RECORD_COLUMNS_H
