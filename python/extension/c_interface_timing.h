// c_interface_timing.h - the baselines of bench/python_bench.py: the C
// interface on the same formulas and tables, timed from inside the extension.
#ifndef KALVEN_PYTHON_C_INTERFACE_TIMING_H
#define KALVEN_PYTHON_C_INTERFACE_TIMING_H

#include <pybind11/pybind11.h>

namespace kalven::python {

namespace py = pybind11;

// Seconds that `rounds` passes of kalven_evaluate over `formulas` (a list of
// bytes, in code page 1004) take on one instance, without the GIL, as a C
// host would call it.
double time_c_interface(const py::list& formulas, int rounds);

// Seconds that `rounds` calls of kalven_run_rows of `formula` (bytes, in
// code page 1004, compiled for A1) take over the records of `columns`
// (contiguous float64 arrays of equal length, bound to A, B, C, ...) on one
// instance, into arrays made once, without the GIL, as a C host would call
// it.
double time_c_rows(const py::bytes& formula, const py::list& columns, int rounds);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_C_INTERFACE_TIMING_H
