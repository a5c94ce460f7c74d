// python_values.h - outcomes as Python objects: float, str, kalven.NA,
// kalven.ERR, and the kalven.CompileError and kalven.EngineError exceptions
// (defined in Python, kalven/_values.py). Every call here needs the GIL.
#ifndef KALVEN_PYTHON_PYTHON_VALUES_H
#define KALVEN_PYTHON_PYTHON_VALUES_H

#include <Python.h>

#include <cstdint>
#include <string_view>

#include "outcome.h"

namespace kalven::python {

// Imports kalven._values and keeps its objects for the others below; called
// once, when the extension module is initialised.
void load_python_values();

// kalven.NA and kalven.ERR (borrowed references).
PyObject* na_object();
PyObject* err_object();

// A new reference to the value of an outcome with a value: a float for a
// number, a str for a string, kalven.NA or kalven.ERR; nullptr with a Python
// error set on failure.
PyObject* value_object(const Outcome& outcome, std::uint16_t page);

// A new reference to the exception object of a failed outcome: a
// kalven.CompileError(formula, offset, reason[, hint]) or a
// kalven.EngineError(code, text), the text the outcome's or, when it has
// none, the code's; nullptr with a Python error set on failure.
PyObject* error_object(const Outcome& outcome, PyObject* formula);

// Raises the failed outcome's exception (throws pybind11::error_already_set).
[[noreturn]] void raise_error(const Outcome& outcome, PyObject* formula);

// Raises kalven.EngineError for a result code, with its text (kalven_result_text
// when empty).
[[noreturn]] void raise_engine_error(std::uint16_t code, std::string_view text = {});

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_PYTHON_VALUES_H
